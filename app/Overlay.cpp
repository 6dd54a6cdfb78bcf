// The overlay's text and its drawing, one bitmap string per line.
#include "app/Overlay.h"

#include "app/AppState.h"
#include "app/Camera.h"
#include "app/Scene.h"

#include <GL/glu.h>
#include <GL/glut.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

void* overlayFont = GLUT_BITMAP_8_BY_13;

namespace
{
const float TEXT_COLOUR[4] = {1, 1, 1, 1};
// The notices stand on the rows above the help line, right of the inset, which the second
// pass draws over the lower left corner.
constexpr int NOTICE_X = INSET_X + INSET_WIDTH + 8;

// Floats are widened to double on the way out; fixed notation keeps the minus of -0.
void writeTriple(std::ostream& text, const char* label, const Vector3& v)
{
    text << label << "(" << static_cast<double>(v.x) << ", " << static_cast<double>(v.y) << ", "
         << static_cast<double>(v.z) << ")";
}
}  // namespace

void writeInfoOverlayLine(std::ostream& text, int line)
{
    const CameraAxes axes = cameraAxes();
    switch (line)
    {
    case 1:
        // Whole pixels, truncated toward zero.
        text << "Mouse: (" << static_cast<int>(mouseX) << ", " << static_cast<int>(mouseY) << ")";
        break;
    case 2:
        text << "===== CAMERA =====";
        break;
    case 3:
        writeTriple(text, "Position: ", cameraPosition);
        break;
    case 4:
        writeTriple(text, "  Target: ", cameraTarget);
        break;
    case 5:
        writeTriple(text, "    Left: ", axes.left());
        break;
    case 6:
        writeTriple(text, "      Up: ", axes.up);
        break;
    case 7:
        writeTriple(text, " Forward: ", axes.forward());
        break;
    case 8:
        text << "   Pitch: " << static_cast<double>(cameraAngle.x) << " (X-axis rotation)";
        break;
    case 9:
        text << "     Yaw: " << static_cast<double>(cameraAngle.y) << " (Y-axis rotation)";
        break;
    case 10:
        text << "Use arrow keys to shift camera and +/- to move forward.";
        break;
    default:
        break;
    }
}

void drawInfoOverlay()
{
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit per pixel, origin at the lower left corner.
    gluOrtho2D(0, windowWidth, 0, windowHeight);

    std::ostringstream text;
    text.setf(std::ios::fixed, std::ios::floatfield);
    text.precision(3);
    for (int line = 1; line < INFO_OVERLAY_LINES; ++line)
    {
        writeInfoOverlayLine(text, line);
        drawString(text.str().c_str(), 1, windowHeight - OVERLAY_LINE_PIXELS * line, TEXT_COLOUR,
                   overlayFont);
        text.str("");
    }
    writeInfoOverlayLine(text, INFO_OVERLAY_LINES);
    drawString(text.str().c_str(), 1, 1, TEXT_COLOUR, overlayFont);
    const std::vector<std::string> notices = noticeLines();
    for (std::size_t k = 0; k < notices.size(); ++k)
    {
        drawString(notices[k].c_str(), NOTICE_X,
                   1 + OVERLAY_LINE_PIXELS * static_cast<int>(k + 1), TEXT_COLOUR, overlayFont);
    }

    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void drawString(const char* text, int x, int y, const float colour[4], void* font)
{
    // Saves the lighting switch, the current colour and the raster position. The texture
    // switch is not in these groups; it is always on outside this routine.
    glPushAttrib(GL_LIGHTING_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor4fv(colour);
    glRasterPos2i(x, y);
    for (const char* c = text; *c != '\0'; ++c)
        glutBitmapCharacter(font, static_cast<unsigned char>(*c));
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glPopAttrib();
}
