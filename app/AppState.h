// The viewer's process-wide state, declared once here with its meaning, unit and writers,
// and the start-up steps that need no window. Everything runs on the one GUI thread (or on
// the start-up path before it), so nothing is locked. Defined in AppState.cpp, apart from
// overlayFont, which is a GLUT handle and lives with the overlay (Overlay.cpp).
#pragma once

#include "app/Edges.h"
#include "app/SceneTextures.h"
#include "math/Matrix4.h"
#include "math/Vector3.h"
#include "model/ObjModel.h"

#include <string>
#include <vector>

// --- Window and pointer -------------------------------------------------------------------
extern int windowWidth;   // client width in pixels; initApplicationState, onReshape
extern int windowHeight;  // client height in pixels; initApplicationState, onReshape (may be 0)
extern float mouseX;      // last pointer x in window pixels, origin top-left; onPassiveMotion
extern float mouseY;      // last pointer y in window pixels, origin top-left; onPassiveMotion

// --- Steered camera (Camera.cpp) ----------------------------------------------------------
extern Vector3 cameraPosition;     // eye, world units; resetCamera, shiftCamera, moveCameraForward
extern Vector3 cameraTarget;       // cameraDistance ahead of the eye; every camera routine
extern Vector3 cameraAngle;        // x pitch, y yaw, z roll, degrees, never wrapped; input, reset
extern float cameraDistance;       // eye to target, world units; resetCamera
extern Matrix4 cameraModelMatrix;  // puts the model at the camera's pose; updateCameraMatrices
extern Matrix4 viewMatrix;         // view of the steered camera; updateCameraMatrices

// --- Fixed views and projection -----------------------------------------------------------
extern Matrix4 thirdPersonViewMatrix;  // view of the inset; initApplicationState
extern Matrix4 projectionMatrix;       // refilled before each of the two passes; onDisplay

// --- Model and its edges ------------------------------------------------------------------
extern ObjModel model;               // the one model, camera.obj; initApplicationState
extern std::vector<Edge> edges;      // every distinct edge, in first-use order; buildEdges
extern std::vector<Edge> hardEdges;  // the edges drawn black; selectHardEdges

// The edge analysis (Edges.h) of model into the two lists, its lines to standard output.
std::vector<Triangle> buildTriangles();        // of model
void buildEdges();                             // into edges
void selectHardEdges(float thresholdDegrees);  // from edges into hardEdges

// --- Scene (--scene) ------------------------------------------------------------------------
extern ObjModel scene;               // drawn in both views in its own coordinates; initScene
extern bool sceneShown;              // the scene read and holds triangles; initScene
extern SceneTextures sceneTextures;  // its images; initScene, emptied once they are textures
extern unsigned sceneLoads;          // counts initScene's calls: the drawing's cue to start over

// --- Drawing ------------------------------------------------------------------------------
extern int drawMode;          // polygon mode: 0 fill, 1 line, 2 point; onKeyboard (d)
extern bool fitModel;         // model centred and scaled in the inset (modelFitMatrix); f, r
extern bool viewVolumeShown;  // the camera's view volume in the inset; start (with a scene), v
extern float moveStep;        // world units of an arrow or +/- step; start, [ and ] keys
extern void* overlayFont;     // GLUT bitmap font of the overlay (8 by 13); never written
// What the window says above its help line about a model or scene named on the command line
// that shows nothing (read failure or no triangles), one line each; initApplicationState.
extern std::vector<std::string> startProblems;

// Window size at start-up and the threshold of a hard edge, in degrees.
constexpr int INITIAL_WINDOW_WIDTH = 1200;
constexpr int INITIAL_WINDOW_HEIGHT = 800;
constexpr float HARD_EDGE_DEGREES = 70.0f;
// The model read when the command line names none, from the working folder.
constexpr const char* DEFAULT_MODEL_FILE = "camera.obj";
// The arrow and +/- step without a scene, in world units.
constexpr float DEFAULT_MOVE_STEP = 0.1f;

// Everything of start-up that needs no window: reads modelFile (with the MTL libraries
// beside it), prints its summary and the edge counts to standard output, places the camera
// and builds the fixed view and the first projection. A read failure is reported on
// standard error (the reader's errorMessage), and so is a file that reads but holds no
// triangle; start-up goes on with whatever the model holds. A sceneFile that is not empty is
// read after the model (initScene) and places the camera and the inset's view for it. When
// modelNamed (the command line named the model), a model that shows nothing is also listed
// in startProblems.
void initApplicationState(const std::string& modelFile = DEFAULT_MODEL_FILE,
                          const std::string& sceneFile = "", bool modelNamed = false);
// Reads the scene with its libraries and images: on success its summary under the line
// "===== Scene: FILE =====" on standard output. A read failure or a scene without triangles
// is reported on standard error and in startProblems, and no scene is shown; a library or
// an image that is missing only on standard error, and the scene is shown without it.
void initScene(const std::string& sceneFile);

// The step the viewer starts with: DEFAULT_MOVE_STEP, with a scene 1/100 of its size.
float startMoveStep();
// The lines the window shows above its help line, lowest first: startProblems, then one
// status line naming every mode that differs from its start value (fit, view volume, step).
std::vector<std::string> noticeLines();

// A symmetric perspective frustum, fovY in degrees. The aspect is a double so that
// windowWidth / windowHeight keeps its precision until m[0] is stored.
void setPerspective(Matrix4& m, float fovY, double aspect, float nearZ, float farZ);

// windowWidth / windowHeight for the full-window projection. A size of 0 (a window
// squeezed flat or minimised) counts as 1 pixel, so the projection stays finite.
double fullWindowAspect();
