// The model from its own interleaved array with client vertex arrays, in two culled passes
// for transparency, and the hard edges over it from a vertex array, in one call.
//
// On Mesa's software renderer a big model's frame is its vertex processing, twice per frame:
// bench/FrameBenchmark.cpp finds the model's arrays no faster in buffer objects or a display
// list, so they stay client arrays, read in place.
#include "app/ModelDrawing.h"

#include "app/AppState.h"
#include "app/Input.h"

#include <GL/gl.h>

#include <vector>

namespace
{
// Draws every group as triangles with the culling and two-sided lighting given.
void drawGroups(GLenum culledFace, GLint twoSided)
{
    glCullFace(culledFace);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, twoSided);
    const int groupCount = static_cast<int>(model.groups.size());
    for (int group = 0; group < groupCount; ++group)
    {
        glDrawElements(GL_TRIANGLES, model.getGroupIndexCount(group), GL_UNSIGNED_INT,
                       model.getGroupIndices(group));
    }
}

// Both end points of every hard edge in list order, x, y, z of the start, then of the end:
// an Edge holds its normals between them, so the list itself is no vertex array. Refilled
// every frame, since the list may be rebuilt in place; the copy costs far less than the
// two calls per end point of immediate mode it replaces.
std::vector<float> hardEdgeVertices;
}  // namespace

void drawModel()
{
    // The d key's mode, again in every frame: the crosshair and the hard edges of the frame
    // before have set the depth test and fill mode back for the rest of the picture.
    applyDrawMode(drawMode);
    // With colour material this is the ambient and diffuse material of both faces.
    glColor4f(1, 1, 0, 0.5f);

    // The stride only after the getter: on the first frame the getter builds the array and
    // sets interleavedStride, which reads 0 until then.
    const float* const vertices = model.getInterleavedVertices();
    // No array (no complete vertex, or no memory to build one): the indices would be drawn
    // from address 0, so the frame goes on without the model; a later frame tries again.
    if (vertices == nullptr)
        return;
    const GLsizei stride = model.interleavedStride;
    // A stride of 0 means positions only: there is no normal three floats in, so the normal
    // array stays off rather than read past the end of the positions.
    const bool hasNormals = stride != 0;
    if (hasNormals)
        glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, vertices);
    if (hasNormals)
        glNormalPointer(GL_FLOAT, stride, vertices + 3);

    // With face culling on (the d key can switch it off) the first pass draws the back faces.
    drawGroups(GL_FRONT, 1);
    drawGroups(GL_BACK, 0);

    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}

void drawHardEdges()
{
    hardEdgeVertices.clear();
    for (const Edge& edge : hardEdges)
    {
        hardEdgeVertices.insert(hardEdgeVertices.end(), {edge.start.x, edge.start.y, edge.start.z,
                                                         edge.end.x, edge.end.y, edge.end.z});
    }

    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(1);
    glDisable(GL_LIGHTING);
    const GLfloat black[] = {0, 0, 0, 1};
    glColor4fv(black);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, hardEdgeVertices.data());
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(hardEdgeVertices.size() / 3));
    glDisableClientState(GL_VERTEX_ARRAY);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}
