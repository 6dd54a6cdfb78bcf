// The display callback and the scene's drawing routines, in OpenGL 1.x immediate mode.
#include "app/Scene.h"

#include "app/AppState.h"
#include "app/Camera.h"
#include "app/ModelDrawing.h"
#include "app/ModelFit.h"
#include "app/Overlay.h"
#include "app/SceneFit.h"
#include "app/SceneModelDrawing.h"
#include "math/Line.h"
#include "math/Plane.h"

#include <GL/glut.h>

#include <algorithm>
#include <array>

namespace
{
constexpr float NEAR_Z = 1.0f;
constexpr float FAR_Z = 1000.0f;
constexpr float LINE_OF_SIGHT_LENGTH = 50.0f;

struct ClipPlanes
{
    float nearZ, farZ;
};

// The eye of a rigid view matrix: minus its translation turned back by the rotation's transpose.
Vector3 viewEye(const Matrix4& view)
{
    return {-(view[0] * view[12] + view[1] * view[13] + view[2] * view[14]),
            -(view[4] * view[12] + view[5] * view[13] + view[6] * view[14]),
            -(view[8] * view[12] + view[9] * view[13] + view[10] * view[14])};
}

std::array<Vector3, 4> currentViewVolume()
{
    const CameraAxes axes = cameraAxes();
    return viewVolumeCorners(cameraPosition, axes.right, axes.up, axes.forward(),
                             FULL_WINDOW_FOV_DEGREES, fullWindowAspect(), cameraDistance);
}

// 1 and 1000 without a scene; with one, planes that keep all of its box from the steered
// eye, and in the inset also the camera and its view volume.
ClipPlanes fullWindowPlanes()
{
    if (!sceneShown)
        return {NEAR_Z, FAR_Z};
    return {sceneNearPlane(scene.boundingBox), sceneFarPlane(scene.boundingBox, cameraPosition)};
}

ClipPlanes insetPlanes()
{
    if (!sceneShown)
        return {NEAR_Z, FAR_Z};
    std::array<Vector3, 5> kept;
    const std::array<Vector3, 4> volume = currentViewVolume();
    std::copy(volume.begin(), volume.end(), kept.begin());
    kept[4] = cameraPosition;
    return {sceneNearPlane(scene.boundingBox),
            sceneFarPlane(scene.boundingBox, viewEye(thirdPersonViewMatrix), kept.data(),
                          kept.size())};
}
}  // namespace

void onDisplay()
{
    // Fill and the depth test, as every frame leaves them (the hard edges end with both). A d
    // press switches them for the model between two frames; the next frame's full-window
    // pass would be drawn in that state, and with frames on demand it is the frame that
    // stays on screen.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_DEPTH_TEST);

    // Full window, through the steered camera.
    glViewport(0, 0, windowWidth, windowHeight);
    glScissor(0, 0, windowWidth, windowHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    glMatrixMode(GL_PROJECTION);
    const ClipPlanes full = fullWindowPlanes();
    setPerspective(projectionMatrix, FULL_WINDOW_FOV_DEGREES, fullWindowAspect(), full.nearZ,
                   full.farZ);
    glLoadMatrixf(projectionMatrix.get());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(viewMatrix.get());

    drawAxes(2.5f, 5);
    drawGrid(20, 1);
    if (sceneShown)
        drawSceneModel();
    drawTargetPoint(10);
    drawCrosshair(100);
    drawInfoOverlay();

    // Inset, from the fixed third-person view. The scissor test is always on, so this
    // clear covers only the inset, over whatever the first pass drew there.
    glViewport(INSET_X, INSET_Y, INSET_WIDTH, INSET_HEIGHT);
    glScissor(INSET_X, INSET_Y, INSET_WIDTH, INSET_HEIGHT);
    glClearColor(0.1f, 0.1f, 0.1f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    glMatrixMode(GL_PROJECTION);
    const ClipPlanes inset = insetPlanes();
    setPerspective(projectionMatrix, INSET_FOV_DEGREES, INSET_ASPECT, inset.nearZ, inset.farZ);
    glLoadMatrixf(projectionMatrix.get());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(thirdPersonViewMatrix.get());

    drawAxes(2.5f, 3);
    drawGrid(20, 1);
    if (sceneShown)
        drawSceneModel();
    if (viewVolumeShown)
        drawViewVolume();
    drawLineOfSight();

    // The model sits at the camera's pose, in its own coordinates or, fitted (the f key),
    // centred and scaled (to a twentieth of a scene's size); the camera's axes keep the
    // pose's own units.
    const Matrix4 modelView = thirdPersonViewMatrix * cameraModelMatrix;
    const float fittedSize = sceneShown ? sceneFigureSize(scene.boundingBox) : FITTED_MODEL_SIZE;
    const Matrix4 modelDrawView =
        fitModel ? modelView * modelFitMatrix(model.boundingBox, fittedSize) : modelView;
    glLoadMatrixf(modelDrawView.get());
    // A fit's scale changes the normals' length with the model; lighting needs unit normals.
    if (fitModel)
        glEnable(GL_RESCALE_NORMAL);
    drawModel();
    drawHardEdges();
    if (fitModel)
        glDisable(GL_RESCALE_NORMAL);
    glLoadMatrixf(modelView.get());
    drawCameraAxes(1);

    glutSwapBuffers();
}

void drawGrid(float size, float step)
{
    glDisable(GL_LIGHTING);
    glBegin(GL_LINES);
    glColor4f(0.5f, 0.5f, 0.2f, 0.5f);
    // The loop draws no line through 0: the red and green axis lines take those places.
    // A step of 0 or less would never reach size, so it draws no grid lines.
    if (step > 0 && size >= step)
    {
        for (float e = step; e <= size; e += step)
        {
            glVertex3f(-size, e, 0);
            glVertex3f(size, e, 0);
            glVertex3f(-size, -e, 0);
            glVertex3f(size, -e, 0);
            glVertex3f(e, -size, 0);
            glVertex3f(e, size, 0);
            glVertex3f(-e, -size, 0);
            glVertex3f(-e, size, 0);
        }
    }
    glColor3f(1, 0, 0);
    glVertex3f(-size, 0, 0);
    glVertex3f(size, 0, 0);
    glColor3f(0, 1, 0);
    glVertex3f(0, -size, 0);
    glVertex3f(0, size, 0);
    glEnd();
    glEnable(GL_LIGHTING);
}

void drawAxes(float length, float widthPixels)
{
    glDepthFunc(GL_ALWAYS);
    glDisable(GL_LIGHTING);

    glLineWidth(widthPixels);
    glBegin(GL_LINES);
    glColor3f(1, 0, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(length, 0, 0);
    glColor3f(0, 1, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(0, length, 0);
    glColor3f(0, 0, 1);
    glVertex3f(0, 0, 0);
    glVertex3f(0, 0, length);
    glEnd();
    glLineWidth(1);

    glPointSize(2 * widthPixels);
    glBegin(GL_POINTS);
    glColor3f(1, 0, 0);
    glVertex3f(length, 0, 0);
    glColor3f(0, 1, 0);
    glVertex3f(0, length, 0);
    glColor3f(0, 0, 1);
    glVertex3f(0, 0, length);
    glEnd();
    glPointSize(1);

    glEnable(GL_LIGHTING);
    glDepthFunc(GL_LEQUAL);
}

void drawTargetPoint(float sizePixels)
{
    glDepthFunc(GL_ALWAYS);
    glDisable(GL_LIGHTING);
    glPointSize(sizePixels);
    glColor3f(1, 1, 0);
    glBegin(GL_POINTS);
    glVertex3fv(&cameraTarget.x);
    glEnd();
    glPointSize(1);
    glEnable(GL_LIGHTING);
    glDepthFunc(GL_LEQUAL);
}

void drawCrosshair(float sizePixels)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, windowWidth, 0, windowHeight, -1, 1);

    const float centreX = static_cast<float>(windowWidth) * 0.5f;
    const float centreY = static_cast<float>(windowHeight) * 0.5f;
    const float half = sizePixels * 0.5f;

    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glColor3f(1, 1, 0);
    glBegin(GL_LINES);
    glVertex2f(centreX, centreY - half);
    glVertex2f(centreX, centreY + half);
    glVertex2f(centreX - half, centreY);
    glVertex2f(centreX + half, centreY);
    glEnd();
    glEnable(GL_LIGHTING);
    // On again even if the d key had switched it off: from here on the frame tests depth.
    glEnable(GL_DEPTH_TEST);

    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void drawLineOfSight()
{
    const Vector3 forward = cameraAxes().forward();
    const Vector3 far = cameraPosition + forward * LINE_OF_SIGHT_LENGTH;

    glDisable(GL_LIGHTING);
    // Smooth shading and blending fade the line from opaque at the eye to clear at the end.
    glBegin(GL_LINES);
    glColor3f(1, 1, 0);
    glVertex3fv(&cameraPosition.x);
    glColor4f(1, 1, 0, 0);
    glVertex3fv(&far.x);
    glEnd();

    // The grid's plane. A line of sight parallel to it gives NaN, drawn as it is.
    const Plane ground(Vector3(0, 0, 1), Vector3(0, 0, 0));
    const Line sight(forward, cameraPosition);
    const Vector3 hit = ground.intersection(sight);
    glColor3f(1, 1, 0);
    glPointSize(6);
    glBegin(GL_POINTS);
    glVertex3fv(&hit.x);
    glEnd();
    // The point size stays 6: the model and its hard edges are drawn with it.
    glEnable(GL_LIGHTING);
}

void drawViewVolume()
{
    const std::array<Vector3, 4> corners = currentViewVolume();
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 0);
    glBegin(GL_LINES);
    for (const Vector3& corner : corners)
    {
        glVertex3fv(&cameraPosition.x);
        glVertex3fv(&corner.x);
    }
    glEnd();
    glBegin(GL_LINE_LOOP);
    for (const Vector3& corner : corners)
        glVertex3fv(&corner.x);
    glEnd();
    glEnable(GL_LIGHTING);
}

void drawCameraAxes(float length)
{
    glDisable(GL_LIGHTING);
    glLineWidth(3);
    glBegin(GL_LINES);
    glColor3f(1, 0, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(-length, 0, 0);
    glColor3f(0, 1, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(0, length, 0);
    glColor3f(0, 0, 1);
    glVertex3f(0, 0, 0);
    glVertex3f(0, 0, -length);
    glEnd();
    glLineWidth(1);

    glPointSize(6);
    glBegin(GL_POINTS);
    glColor3f(1, 0, 0);
    glVertex3f(-length, 0, 0);
    glColor3f(0, 1, 0);
    glVertex3f(0, length, 0);
    glColor3f(0, 0, 1);
    glVertex3f(0, 0, -length);
    glEnd();
    glPointSize(1);
    glEnable(GL_LIGHTING);
}
