// The scene's fitting rules: distances, planes, steps and the view volume's corners.
#include "app/SceneFit.h"

#include <algorithm>
#include <cmath>

namespace
{
// Margin of the far plane beyond the farthest point, as a share of its distance.
constexpr float FAR_MARGIN = 0.1f;
// The scene's size divided by these: near plane, step and fitted figure.
constexpr float NEAR_PARTS = 100.0f;
constexpr float STEP_PARTS = 100.0f;
constexpr float FIGURE_PARTS = 20.0f;

// The angle is in degrees and is halved before the tangent, so 100 gives tan 50, about 1.19, and
// 60 gives tan 30, about 0.577. A distance times this is half the height seen there.
double tanHalf(float fovY)
{
    return std::tan(static_cast<double>(fovY) / 2 * static_cast<double>(DEG_TO_RAD));
}

// The inset's rotation, world to eye, without translation.
Matrix4 insetRotation()
{
    // The same two turns in the same order as in sceneInsetView. If one changes without the other,
    // the distance is fitted for a direction the inset doesn't look in.
    Matrix4 rotation;
    rotation.identity();
    rotation.rotateY(INSET_YAW_DEGREES);
    rotation.rotateX(INSET_PITCH_DEGREES);
    return rotation;
}
}  // namespace

float sceneSize(const BoundingBox& box)
{
    const float largest = std::max({box.maxX - box.minX, box.maxY - box.minY, box.maxZ - box.minZ});
    // An inverted box, whose sides are negative, also gets 1, as does one with an infinite side.
    return std::isfinite(largest) && largest > 0 ? largest : 1.0f;
}

Vector3 boxCentre(const BoundingBox& box)
{
    return {(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, (box.minZ + box.maxZ) / 2};
}

std::array<Vector3, 8> boxCorners(const BoundingBox& box)
{
    std::array<Vector3, 8> corners;
    for (int k = 0; k < 8; ++k)
    {
        // Bit 0 of k picks x, bit 1 y and bit 2 z: k = 5 gives maxX, minY, maxZ.
        corners[static_cast<std::size_t>(k)] = {(k & 1) != 0 ? box.maxX : box.minX,
                                                (k & 2) != 0 ? box.maxY : box.minY,
                                                (k & 4) != 0 ? box.maxZ : box.minZ};
    }
    return corners;
}

float fitDistance(const Vector3* points, std::size_t count, const Matrix4& rotation,
                  const Vector3& centre, float fovY, double aspect)
{
    const double tanY = tanHalf(fovY);
    const double tanX = tanY * aspect;
    // Starting at 0 keeps the result from being negative, and no points at all give 0.
    double distance = 0;
    for (std::size_t k = 0; k < count; ++k)
    {
        const Vector3 q = ObjModel::transformPoint(rotation, points[k] - centre);
        // A camera backed off by d sees the point at depth d - q.z, so it needs |q.x| <= (d - q.z)
        // * tanX, and likewise for y. Solved for d with q = (3, 0, 1) and tanX = 1, that is 1 + 3
        // = 4.
        const double needed =
            static_cast<double>(q.z) + std::max(std::fabs(static_cast<double>(q.x)) / tanX,
                                                std::fabs(static_cast<double>(q.y)) / tanY);
        distance = std::max(distance, needed);
    }
    return static_cast<float>(distance);
}

StartCamera sceneStartCamera(const BoundingBox& box, double aspect)
{
    const std::array<Vector3, 8> corners = boxCorners(box);
    const Vector3 centre = boxCentre(box);
    Matrix4 straight;
    straight.identity();
    const float fitted =
        fitDistance(corners.data(), corners.size(), straight, centre, FULL_WINDOW_FOV_DEGREES,
                    aspect);
    // A box flat in x and y fits at its own +z face: keep that face beyond the near plane.
    const float clear = (box.maxZ - box.minZ) / 2 + 2 * sceneNearPlane(box);
    StartCamera start;
    // For a cube of side 2 at aspect 1.5 the height decides: fitted is 1 + 1 / 1.19, about 1.84,
    // while clear is 1 + 2 * 0.02 = 1.04, so the camera starts 1.84 from the centre.
    start.distance = std::max(fitted, clear);
    start.position = centre + Vector3(0, 0, start.distance);
    return start;
}

Matrix4 sceneInsetView(const BoundingBox& box, const Vector3& camera)
{
    std::array<Vector3, 9> points;
    const std::array<Vector3, 8> corners = boxCorners(box);
    std::copy(corners.begin(), corners.end(), points.begin());
    // The steered camera counts as a ninth point, so the inset backs off further when it moves
    // away from the box.
    points[8] = camera;
    const Vector3 centre = boxCentre(box);
    const float distance = fitDistance(points.data(), points.size(), insetRotation(), centre,
                                       INSET_FOV_DEGREES, INSET_ASPECT);
    // As the fixed third-person view is built: to the point looked at, turned, backed off.
    Matrix4 view;
    view.identity();
    view.translate(-centre);
    view.rotateY(INSET_YAW_DEGREES);
    view.rotateX(INSET_PITCH_DEGREES);
    // No fitted point has q.z above distance, so the extra two near planes keep even the nearest
    // one beyond the near plane.
    view.translate(0, 0, -(distance + 2 * sceneNearPlane(box)));
    return view;
}

float sceneNearPlane(const BoundingBox& box)
{
    return sceneSize(box) / NEAR_PARTS;
}

float sceneFarPlane(const BoundingBox& box, const Vector3& eye, const Vector3* extra,
                    std::size_t extraCount)
{
    // Straight-line distances are at least as long as depths along any direction of view, so the
    // plane holds however the eye turns.
    float farthest = 0;
    for (const Vector3& corner : boxCorners(box))
        farthest = std::max(farthest, (corner - eye).length());
    for (std::size_t k = 0; k < extraCount; ++k)
        farthest = std::max(farthest, (extra[k] - eye).length());
    // The added near plane keeps far beyond near even when farthest is 0.
    return farthest * (1 + FAR_MARGIN) + sceneNearPlane(box);
}

float sceneMoveStep(const BoundingBox& box)
{
    return sceneSize(box) / STEP_PARTS;
}

float sceneFigureSize(const BoundingBox& box)
{
    return sceneSize(box) / FIGURE_PARTS;
}

std::array<Vector3, 4> viewVolumeCorners(const Vector3& eye, const Vector3& right,
                                         const Vector3& up, const Vector3& forward, float fovY,
                                         double aspect, float depth)
{
    const double tanY = tanHalf(fovY);
    const auto halfHeight = static_cast<float>(static_cast<double>(depth) * tanY);
    const auto halfWidth = static_cast<float>(static_cast<double>(depth) * tanY * aspect);
    // depth is measured along forward, so the corner rays themselves are longer. The three axes
    // must be perpendicular and of unit length for the sizes to hold.
    const Vector3 middle = eye + forward * depth;
    return {middle - right * halfWidth - up * halfHeight, middle + right * halfWidth - up * halfHeight,
            middle + right * halfWidth + up * halfHeight, middle - right * halfWidth + up * halfHeight};
}
