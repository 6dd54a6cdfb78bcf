// Vector3: three single-precision floats, x, y, z, and nothing else. Other code hands
// its address to OpenGL's three-float calls and treats arrays of it as arrays of floats.
// Equality and ordering are exact float comparisons; normalising a zero vector gives NaN.
#pragma once

#include <cmath>
#include <ostream>

struct Vector3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector3() = default;
    Vector3(float x_, float y_, float z_)
        : x(x_)
        , y(y_)
        , z(z_)
    {
    }

    Vector3 operator+(const Vector3& b) const { return {x + b.x, y + b.y, z + b.z}; }
    Vector3 operator-(const Vector3& b) const { return {x - b.x, y - b.y, z - b.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3& operator+=(const Vector3& b)
    {
        x += b.x;
        y += b.y;
        z += b.z;
        return *this;
    }
    Vector3& operator-=(const Vector3& b)
    {
        x -= b.x;
        y -= b.y;
        z -= b.z;
        return *this;
    }

    float dot(const Vector3& b) const { return x * b.x + y * b.y + z * b.z; }
    Vector3 cross(const Vector3& b) const
    {
        return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
    }
    float length() const { return std::sqrt(x * x + y * y + z * z); }

    // Multiplies by 1 / length with no guard: callers meeting degenerate input (a
    // zero-area triangle, a look-at target at the eye) get NaN, as documented.
    Vector3& normalize()
    {
        const float inverseLength = 1.0f / length();
        x *= inverseLength;
        y *= inverseLength;
        z *= inverseLength;
        return *this;
    }

    // Exact comparison: -0 equals 0, and a NaN component equals nothing.
    bool operator==(const Vector3& b) const { return x == b.x && y == b.y && z == b.z; }
    bool operator!=(const Vector3& b) const { return !(*this == b); }

    // Lexicographic by x, then y, then z, with no tolerance: the key order of ordered
    // maps of positions.
    bool operator<(const Vector3& b) const
    {
        if (x < b.x)
            return true;
        if (x > b.x)
            return false;
        if (y < b.y)
            return true;
        if (y > b.y)
            return false;
        return z < b.z;
    }
};

static_assert(sizeof(Vector3) == 3 * sizeof(float), "Vector3 is handed to OpenGL as float[3]");

// "(x, y, z)" in the stream's current float format, with no line end.
inline std::ostream& operator<<(std::ostream& out, const Vector3& v)
{
    return out << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
