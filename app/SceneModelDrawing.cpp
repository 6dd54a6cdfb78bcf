// The scene from its own interleaved array with client vertex arrays, one glDrawElements per
// run of groups that share a material, with one texture object per image file.
#include "app/SceneModelDrawing.h"

#include "app/AppState.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace
{
// A run of consecutive groups with one material: indices [offset, offset + count).
struct Batch
{
    int offset;
    int count;
    int group;  // the first group of the run, for getMaterial
    GLuint texture;
};

// The scene the runs and textures were made for (sceneLoads then); 0 before the first.
unsigned preparedFor = 0;
bool anyTexture = false;  // some batch binds a texture: only then are coordinates passed
std::vector<Batch> opaqueBatches;
std::vector<Batch> translucentBatches;
std::vector<GLuint> textureObjects;  // one per image of sceneTextures

// One texture object per image, mipmapped, repeated beyond [0, 1]; the pixels are freed.
// Those of a scene read before go first.
void makeTextures()
{
    if (!textureObjects.empty())
        glDeleteTextures(static_cast<GLsizei>(textureObjects.size()), textureObjects.data());
    textureObjects.assign(sceneTextures.images.size(), 0);
    if (textureObjects.empty())
        return;
    glGenTextures(static_cast<GLsizei>(textureObjects.size()), textureObjects.data());
    for (std::size_t k = 0; k < textureObjects.size(); ++k)
    {
        const Image& image = sceneTextures.images[k];
        glBindTexture(GL_TEXTURE_2D, textureObjects[k]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        // Scales an image beyond the implementation's largest size or of a side that is no
        // power of two, as OpenGL 1.1 needs, and builds every level.
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, image.width, image.height, GL_RGBA,
                          GL_UNSIGNED_BYTE, image.rgba.data());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    sceneTextures.images = std::vector<Image>();
}

// The runs of groups, split into opaque and translucent. Texture coordinates reach OpenGL
// only in a stride-32 array (every vertex has one), so without them no texture is bound.
void prepare()
{
    makeTextures();
    const bool hasTexCoords = scene.interleavedStride == 32;
    opaqueBatches.clear();
    translucentBatches.clear();
    anyTexture = false;
    int previousMaterial = -2;
    std::vector<Batch>* previousList = nullptr;
    for (int group = 0; group < static_cast<int>(scene.groups.size()); ++group)
    {
        const int material = scene.findMaterial(scene.getGroupMaterialName(group));
        const int offset = scene.getGroupIndexOffset(group);
        const int count = scene.getGroupIndexCount(group);
        std::vector<Batch>& list =
            scene.getMaterial(group).diffuse[3] < 1 ? translucentBatches : opaqueBatches;
        if (material == previousMaterial && &list == previousList &&
            list.back().offset + list.back().count == offset)
        {
            list.back().count += count;
            continue;
        }
        const int image =
            material >= 0 && static_cast<std::size_t>(material) < sceneTextures.materialImage.size()
                ? sceneTextures.materialImage[static_cast<std::size_t>(material)]
                : -1;
        const GLuint texture =
            hasTexCoords && image >= 0 ? textureObjects[static_cast<std::size_t>(image)] : 0;
        list.push_back({offset, count, group, texture});
        anyTexture = anyTexture || texture != 0;
        previousMaterial = material;
        previousList = &list;
    }
    preparedFor = sceneLoads;
}

void drawBatches(const std::vector<Batch>& batches, GLuint& boundTexture)
{
    for (const Batch& batch : batches)
    {
        const ObjMaterial& material = scene.getMaterial(batch.group);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, material.ambient);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, material.diffuse);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, material.specular);
        // OpenGL accepts exponents of 0 to 128 only.
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(material.shininess, 0.0f, 128.0f));
        if (batch.texture != boundTexture)
        {
            glBindTexture(GL_TEXTURE_2D, batch.texture);
            boundTexture = batch.texture;
        }
        glDrawElements(GL_TRIANGLES, batch.count, GL_UNSIGNED_INT,
                       scene.indices.data() + batch.offset);
    }
}
}  // namespace

void drawSceneModel()
{
    const float* const vertices = scene.getInterleavedVertices();
    if (vertices == nullptr)
        return;
    if (preparedFor != sceneLoads)
        prepare();
    const GLsizei stride = scene.interleavedStride;

    // Enables, material and light model, polygon mode, depth mask and the bound texture come
    // back as they were, so the model's drawing after this sees the state it always had.
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_POLYGON_BIT | GL_DEPTH_BUFFER_BIT |
                 GL_TEXTURE_BIT);
    glDisable(GL_COLOR_MATERIAL);  // Ka and Kd differ: each is set on its own
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // Opaque surfaces are seen from their front (counter-clockwise) side: the back faces of
    // closed shells are hidden anyway, and a room's walls wound toward its inside let the
    // camera see in from outside. Lighting one side only also halves the per-vertex work
    // that dominates a big scene's frame on a software renderer.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);

    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, vertices);
    // A stride of 0 means positions only, as for the model: no normal three floats in.
    if (stride != 0)
    {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, stride, vertices + 3);
    }
    if (anyTexture)
    {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, vertices + 6);
    }

    GLuint boundTexture = 0;
    drawBatches(opaqueBatches, boundTexture);
    if (!translucentBatches.empty())
    {
        // A pane is seen from both sides, lit on the side it is seen from.
        glDisable(GL_CULL_FACE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
        glDepthMask(GL_FALSE);
        drawBatches(translucentBatches, boundTexture);
    }

    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopAttrib();
}
