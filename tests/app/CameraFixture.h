// What the camera and input tests share: vector expectations and a fixture that starts every
// test from the camera as start-up leaves it, in a 1200 by 800 window.
#pragma once

#include "app/AppState.h"
#include "app/Camera.h"

#include <gtest/gtest.h>

inline void expectVectorNear(const Vector3& actual, const Vector3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Exact where the arithmetic is exact: the steps are one float operation each.
inline void expectVectorEq(const Vector3& actual, const Vector3& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

class CameraFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        windowWidth = 1200;
        windowHeight = 800;
        mouseX = mouseY = 0;
        drawMode = 0;
        resetCamera();
    }
};
