// Reading a texture image (PNG, JPEG, TGA or BMP) into 8-bit RGBA rows with stb_image. No
// OpenGL: the pixels go to a texture object later, once a window's context exists.
#pragma once

#include <string>
#include <vector>

struct Image
{
    int width = 0;
    int height = 0;
    // width * height RGBA pixels, the file's top row first: with the model's texture v stored
    // flipped (1 - v), that row is the one OpenGL's t = 0 meets, so nothing is turned here.
    std::vector<unsigned char> rgba;
};

// Reads path into image. False, with image left empty and the reason in `error`, when the
// path is not a regular file (missing, a folder, a FIFO: never opened, so never waited on)
// or stb_image cannot decode it.
bool readImage(const std::string& path, Image& image, std::string& error);
