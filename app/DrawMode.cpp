// The OpenGL state of the d key's drawing modes. Only face culling lasts: the crosshair
// switches the depth test back on and the hard edges set fill again in every frame, so
// line and point mode show on the model for one frame.
#include "app/Camera.h"

#include <GL/gl.h>

void applyDrawMode(int mode)
{
    switch (mode)
    {
    case 0:
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        break;
    case 1:
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        break;
    case 2:
        glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        break;
    default:
        break;
    }
}
