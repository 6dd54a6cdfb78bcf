// The scene's texture images: each material's map_Kd file found relative to its library's
// folder and read once however many materials name it. No OpenGL: the drawing makes texture
// objects of the pixels once the window's context exists (SceneModelDrawing.cpp).
#pragma once

#include "app/ImageFile.h"

#include <iosfwd>
#include <string>
#include <vector>

class ObjModel;

struct SceneTextures
{
    std::vector<std::string> paths;  // every image read, each file once
    std::vector<Image> images;       // their pixels, in the order of paths
    std::vector<int> materialImage;  // per material of the scene: index into images, or -1
};

// The path a material's texture name stands for: as it is when absolute, else relative to the
// libraries' folder, which is the model's own (the reader looks for every library there).
// Backslashes, as some exporters write folders, stand for slashes where only that file exists.
std::string texturePath(const ObjModel& model, const std::string& textureName);

// Reads the images the materials of `model` name. A missing or unreadable image gives one
// line on `errors` naming it and the material (each material that names it); that material
// gets -1 and is drawn in its colours.
SceneTextures readSceneTextures(const ObjModel& model, std::ostream& errors);
