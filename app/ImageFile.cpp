// Texture images through the Debian build of stb_image (libstb), four channels whatever the file.
#include "app/ImageFile.h"

#include <stb_image.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <system_error>

// Checks the path, decodes the file, then copies the pixels into the image's own vector.
bool readImage(const std::string& path, Image& image, std::string& error)
{
    image = Image();
    // With an error_code these queries return false instead of throwing, so a path that cannot be
    // examined ends as "no such file".
    std::error_code status;
    if (!std::filesystem::is_regular_file(path, status))
    {
        error = std::filesystem::exists(path, status) ? "not a regular file" : "no such file";
        return false;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    // The deleter frees stb_image's buffer on every exit, even if the copy below throws.
    const std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load(path.c_str(), &width, &height, &channels, 4), stbi_image_free);
    if (pixels == nullptr)
    {
        error = stbi_failure_reason() != nullptr ? stbi_failure_reason() : "unreadable";
        return false;
    }
    // Four bytes per pixel whatever `channels` says: 640 by 480 gives 1,228,800.
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    image.width = width;
    image.height = height;
    image.rgba.assign(pixels.get(), pixels.get() + bytes);
    return true;
}
