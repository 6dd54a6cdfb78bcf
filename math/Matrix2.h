// Matrix2: four floats, column-major, m[2 * column + row]. Used by Matrix4::invertBlockwise.
#pragma once
class Matrix2
{
public:
    float m[4] = {1, 0, 0, 1};
    // TODO(math): identity, element access, transpose, determinant, invert, toAngle
};
