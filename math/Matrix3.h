// Matrix3: nine floats, column-major, m[3 * column + row]. Used by Matrix4::invertAffine.
#pragma once
#include "math/Vector3.h"
class Matrix3
{
public:
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // TODO(math): identity, element access, transpose, determinant, invert, toEulerAngles
};
