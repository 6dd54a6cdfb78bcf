// Constants shared by the matrix types.
#pragma once

// Not the floats nearest pi / 180 and 180 / pi, on purpose: kept as written so that every
// rotation and angle extraction stays bit for bit what it has always been.
constexpr float DEG_TO_RAD = 0.017453294f;
constexpr float RAD_TO_DEG = 57.295773f;
// Singularity threshold of the inverses; near-zero test of lookAt and toEulerAngles.
constexpr float MATRIX_EPSILON = 0.00001f;
