// Vector2: two single-precision floats, x then y. Carries texture coordinates and
// two-dimensional line input; nothing computes with it.
#pragma once

struct Vector2
{
    float x = 0.0f;
    float y = 0.0f;

    Vector2() = default;
    Vector2(float x_, float y_)
        : x(x_)
        , y(y_)
    {
    }

    bool operator==(const Vector2& b) const { return x == b.x && y == b.y; }
    bool operator!=(const Vector2& b) const { return !(*this == b); }
};
