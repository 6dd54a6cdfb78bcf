// Fitting both views to a scene drawn in its own world coordinates: where the steered camera
// starts and how far it steps, where the inset looks from, the near and far planes that keep
// the whole box unclipped, and the camera's view volume as the full window's projection
// defines it. No OpenGL: the display (Scene.cpp) and the camera rules (Camera.cpp) use these.
#pragma once

#include "math/Matrix4.h"
#include "math/Vector3.h"
#include "model/ObjModel.h"

#include <array>
#include <cstddef>

// The two views' vertical fields of view, in degrees, and the inset's fixed aspect (400 / 250).
constexpr float FULL_WINDOW_FOV_DEGREES = 100.0f;
constexpr float INSET_FOV_DEGREES = 60.0f;
constexpr double INSET_ASPECT = 1.6;
// The inset's direction of view, the fixed third-person view's: yaw, then pitch, in degrees.
constexpr float INSET_YAW_DEGREES = -35.0f;
constexpr float INSET_PITCH_DEGREES = 30.0f;

// The scene's size for its rules: the largest side of the box, or 1 when that is not a
// positive finite number (a scene whose triangles all sit in one point), so that steps and
// planes stay usable.
float sceneSize(const BoundingBox& box);
Vector3 boxCentre(const BoundingBox& box);
std::array<Vector3, 8> boxCorners(const BoundingBox& box);

// The smallest distance d at which a camera at centre + d * (its back axis), turned by the
// view rotation `rotation` (world to eye, no translation), sees every point inside its field
// of view fovY (degrees) at `aspect`: the largest, over the points, of q.z + max(|q.x| / tan
// of half the horizontal field, |q.y| / tan of half the vertical one), q = rotation (p - c).
float fitDistance(const Vector3* points, std::size_t count, const Matrix4& rotation,
                  const Vector3& centre, float fovY, double aspect);

// The steered camera's start with a scene: on the +z side of the box's centre, looking down
// -z, at the distance at which the whole box fits the full window (never closer than two
// near planes in front of its +z face); `distance` puts the target at the box's centre.
struct StartCamera
{
    Vector3 position;
    float distance = 0.0f;
};
StartCamera sceneStartCamera(const BoundingBox& box, double aspect);

// The inset's view with a scene: the fixed third-person view's direction, looking at the box's
// centre from the distance at which the whole box and the point `camera` fit its field.
Matrix4 sceneInsetView(const BoundingBox& box, const Vector3& camera);

// Near plane of both views with a scene: 1/100 of the scene's size, so that nothing of the
// box is cut off in front of an eye inside it.
float sceneNearPlane(const BoundingBox& box);
// Far plane for an eye: beyond the farthest of the box's corners and of `extra` points (what
// else the view must keep, such as the camera and its view volume in the inset).
float sceneFarPlane(const BoundingBox& box, const Vector3& eye, const Vector3* extra = nullptr,
                    std::size_t extraCount = 0);
// The arrow and +/- step with a scene: 1/100 of its size.
float sceneMoveStep(const BoundingBox& box);
// The largest side of the fitted figure (the f key) with a scene: 1/20 of its size.
float sceneFigureSize(const BoundingBox& box);

// The far ends of the view volume's four corner rays at `depth` along `forward`, for a
// projection of vertical field fovY (degrees) and `aspect`: lower left, lower right, upper
// right, upper left, as the full window shows them.
std::array<Vector3, 4> viewVolumeCorners(const Vector3& eye, const Vector3& right,
                                         const Vector3& up, const Vector3& forward, float fovY,
                                         double aspect, float depth);
