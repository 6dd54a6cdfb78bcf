// Finding and reading the scene's texture images, each file once.
#include "app/SceneTextures.h"

#include "model/ObjModel.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <ostream>
#include <system_error>

std::string texturePath(const ObjModel& model, const std::string& textureName)
{
    // The folder and name are simply joined, so model.directory must be empty or end in a
    // separator.
    const auto inFolder = [&](const std::string& name) {
        return !name.empty() && name.front() == '/' ? name : model.directory + name;
    };
    const std::string asWritten = inFolder(textureName);
    std::string slashed = textureName;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    std::error_code status;
    // The name as written wins when it exists. Passing status makes a failed lookup count as
    // absent instead of throwing.
    if (slashed != textureName && !std::filesystem::exists(asWritten, status) &&
        std::filesystem::exists(inFolder(slashed), status))
        return inFolder(slashed);
    // When neither form exists, the caller's error line shows the name as the material gave it.
    return asWritten;
}

SceneTextures readSceneTextures(const ObjModel& model, std::ostream& errors)
{
    SceneTextures textures;
    // Per path: the image's index, or -1 with the reason it could not be read.
    std::map<std::string, std::pair<int, std::string>> seen;
    for (const ObjMaterial& material : model.materials)
    {
        if (material.textureName.empty())
        {
            // Every material pushes exactly one entry, here or at the loop's end, so materialImage
            // stays in step with model.materials.
            textures.materialImage.push_back(-1);
            continue;
        }
        const std::string path = texturePath(model, material.textureName);
        auto found = seen.find(path);
        if (found == seen.end())
        {
            Image image;
            std::string error;
            int index = -1;
            if (readImage(path, image, error))
            {
                // Taken before the push, the size is the index the new image will have.
                index = static_cast<int>(textures.images.size());
                textures.paths.push_back(path);
                textures.images.push_back(std::move(image));
            }
            // Failures are remembered too: two materials naming one missing file cause one attempt
            // to read it, but two error lines with the same reason.
            found = seen.emplace(path, std::make_pair(index, error)).first;
        }
        const auto& [index, error] = found->second;
        if (index < 0)
        {
            errors << "Texture " << path << " of material " << material.name
                   << " not loaded (" << error << "); drawn in its colours\n";
        }
        textures.materialImage.push_back(index);
    }
    return textures;
}
