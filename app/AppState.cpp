// Definitions of the process-wide state, in the order the viewer relies on for static
// initialisation (model, edge lists, matrices, camera vectors, scalars), and the start-up
// steps that need no window.
#include "app/AppState.h"

#include "app/Camera.h"
#include "app/SceneFit.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>

ObjModel model;
std::vector<Edge> edges;
std::vector<Edge> hardEdges;
ObjModel scene;
SceneTextures sceneTextures;
std::vector<std::string> startProblems;

Matrix4 cameraModelMatrix;
Matrix4 viewMatrix;
Matrix4 thirdPersonViewMatrix;
Matrix4 projectionMatrix;

Vector3 cameraPosition;
Vector3 cameraTarget;
Vector3 cameraAngle;

int windowWidth = 0;
int windowHeight = 0;
float mouseX = 0.0f;
float mouseY = 0.0f;
float cameraDistance = 0.0f;
int drawMode = 0;
bool fitModel = false;
bool sceneShown = false;
unsigned sceneLoads = 0;
bool viewVolumeShown = false;
float moveStep = DEFAULT_MOVE_STEP;

namespace
{
const char* const NO_ERROR = "No Error.";
}  // namespace

void initApplicationState(const std::string& modelFile, const std::string& sceneFile,
                          bool modelNamed)
{
    windowWidth = INITIAL_WINDOW_WIDTH;
    mouseY = 0.0f;
    mouseX = 0.0f;
    windowHeight = INITIAL_WINDOW_HEIGHT;

    // The viewer runs on with whatever the model holds. The message goes to standard error
    // so that standard output stays the summary and the counts. errorMessage is never
    // cleared by a success, so a library that failed inside a good read still shows here.
    startProblems.clear();
    const bool modelRead = model.read(modelFile.c_str());
    if (!modelRead || model.errorMessage != NO_ERROR)
        std::cerr << model.errorMessage << '\n';
    if (!modelRead && modelNamed)
        startProblems.push_back("Model not shown: " + model.errorMessage);
    // A file that reads but yields nothing to draw (random bytes, UTF-16 text, only
    // comments) would otherwise leave the inset empty without a word of why.
    if (modelRead && model.indices.empty())
    {
        const std::string message = modelFile + " holds no triangles, so there is no model to show";
        std::cerr << message << '\n';
        if (modelNamed)
            startProblems.push_back(message);
    }

    model.printSummary();
    buildEdges();
    selectHardEdges(HARD_EDGE_DEGREES);
    initScene(sceneFile);
    resetCamera();

    if (sceneShown)
    {
        thirdPersonViewMatrix = sceneInsetView(scene.boundingBox, cameraPosition);
    }
    else
    {
        // Looks at (-2, -3, 0) from 15 units away, from above and to the right of the camera.
        thirdPersonViewMatrix.identity();
        thirdPersonViewMatrix.translate(2, 3, 0);
        thirdPersonViewMatrix.rotateY(-35);
        thirdPersonViewMatrix.rotateX(30);
        thirdPersonViewMatrix.translate(0, 0, -15);
    }

    setPerspective(projectionMatrix, 100, fullWindowAspect(), 1, 1000);
    drawMode = 0;
    fitModel = false;
    viewVolumeShown = sceneShown;
    moveStep = startMoveStep();
}

void initScene(const std::string& sceneFile)
{
    scene.clear();
    sceneTextures = SceneTextures();
    sceneShown = false;
    ++sceneLoads;
    scene.errorMessage = NO_ERROR;  // a success never clears it: no message of an earlier read
    if (sceneFile.empty())
        return;
    const bool sceneRead = scene.read(sceneFile.c_str());
    if (!sceneRead || scene.errorMessage != NO_ERROR)
        std::cerr << scene.errorMessage << '\n';
    if (!sceneRead)
    {
        startProblems.push_back("Scene not shown: " + scene.errorMessage);
        return;
    }
    if (scene.indices.empty())
    {
        const std::string message = sceneFile + " holds no triangles, so there is no scene to show";
        std::cerr << message << '\n';
        startProblems.push_back(message);
        scene.clear();
        return;
    }
    std::cout << "===== Scene: " << sceneFile << " =====\n";
    scene.printSummary();
    sceneTextures = readSceneTextures(scene, std::cerr);
    sceneShown = true;
}

float startMoveStep()
{
    return sceneShown ? sceneMoveStep(scene.boundingBox) : DEFAULT_MOVE_STEP;
}

std::vector<std::string> noticeLines()
{
    std::vector<std::string> lines = startProblems;
    std::ostringstream status;
    const char* separator = "Changed: ";
    if (fitModel)
    {
        status << separator << "fit on";
        separator = ", ";
    }
    if (viewVolumeShown != sceneShown)
    {
        status << separator << "view volume " << (viewVolumeShown ? "on" : "off");
        separator = ", ";
    }
    if (moveStep != startMoveStep())
        status << separator << "step " << static_cast<double>(moveStep);
    if (!status.str().empty())
        lines.push_back(status.str());
    return lines;
}

void setPerspective(Matrix4& m, float fovY, double aspect, float nearZ, float farZ)
{
    const float top = nearZ * std::tan(fovY / 2 * DEG_TO_RAD);
    const double right = static_cast<double>(top) * aspect;

    for (float& element : m.m)
        element = 0.0f;
    m[0] = static_cast<float>(2.0 * static_cast<double>(nearZ) / (2.0 * right));
    m[5] = 2.0f * nearZ / (2.0f * top);
    // The general frustum's (right + left) / (right - left) and its vertical twin, with
    // left = -right and bottom = -top: 0 for any sound frustum. Written out rather than as 0
    // so that a degenerate one (a right or top of 0, or not finite) still gives NaN here, as
    // it always has, instead of a 0 that hides it.
    m[8] = static_cast<float>((right - right) / (2.0 * right));
    m[9] = (top - top) / (2.0f * top);
    m[10] = -(farZ + nearZ) / (farZ - nearZ);
    m[11] = -1.0f;
    m[14] = -2.0f * farZ * nearZ / (farZ - nearZ);
}

// Kept here, beside the lists, so that Edges.cpp needs none of the viewer's state: benchmarks
// and tools link the analysis alone.
std::vector<Triangle> buildTriangles()
{
    return buildTriangles(model, std::cout);
}

void buildEdges()
{
    buildEdges(model, edges, std::cout);
}

void selectHardEdges(float thresholdDegrees)
{
    selectHardEdges(edges, hardEdges, thresholdDegrees, std::cout);
}

double fullWindowAspect()
{
    return static_cast<double>(std::max(windowWidth, 1)) / std::max(windowHeight, 1);
}
