// Finding and reading the scene's texture images, each file once.
#include "app/SceneTextures.h"

#include "model/ObjModel.h"

#include <filesystem>
#include <map>
#include <ostream>
#include <system_error>

namespace
{
std::filesystem::path libraryFolder(const std::string& libraryPath)
{
    return std::filesystem::path(libraryPath).parent_path();
}
}  // namespace

std::string texturePath(const ObjModel& model, const std::string& textureName)
{
    const std::filesystem::path name(textureName);
    if (name.is_absolute() || textureName.empty())
        return textureName;
    std::error_code status;
    for (const std::string& library : model.mtlLibraryPaths)
    {
        const std::filesystem::path candidate = libraryFolder(library) / name;
        if (std::filesystem::exists(candidate, status))
            return candidate.string();
    }
    const std::filesystem::path folder = model.mtlLibraryPaths.empty()
                                             ? std::filesystem::path(model.directory)
                                             : libraryFolder(model.mtlLibraryPaths.front());
    return (folder / name).string();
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
                index = static_cast<int>(textures.images.size());
                textures.paths.push_back(path);
                textures.images.push_back(std::move(image));
            }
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
