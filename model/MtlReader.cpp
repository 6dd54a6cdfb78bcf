// ObjModel::readMtl: one MTL material library, appended to the model's materials.
// Property lines before the library's first "newmtl" belong to no material and are ignored;
// blanks around the library name (the rest of an "mtllib" line) are trimmed.
#include "model/InputFile.h"
#include "model/NumberParsing.h"
#include "model/ObjModel.h"
#include "model/Tokenizer.h"

namespace
{

void readColour(ViewTokenizer& words, float* rgba)
{
    // Alpha belongs to "d"; a missing field gives 0.
    rgba[0] = parseReal(words.next());
    rgba[1] = parseReal(words.next());
    rgba[2] = parseReal(words.next());
}

}  // namespace

bool ObjModel::readMtl(const std::string& mtlName)
{
    std::string_view name(mtlName);
    const std::size_t first = name.find_first_not_of(WHITESPACE);
    if (first == std::string_view::npos)
        name = std::string_view();
    else
        name = name.substr(first, name.find_last_not_of(WHITESPACE) - first + 1);

    // Any directory written in the OBJ file is dropped: the library is looked for beside it.
    const std::size_t separator = name.find_last_of("/\\");
    mtlFileName = separator == std::string_view::npos ? name : name.substr(separator + 1);
    const std::string path = directory + mtlFileName;

    std::string content;
    {
        InputFile file;
        if (!file.open(path) || !file.readAll(content))
        {
            errorMessage = "Failed to open a MTL file to read: " + path;
            return false;
        }
    }

    // A "Kd" before this library's first "newmtl" must not recolour a material of an
    // earlier library that happens to be selected.
    currentMaterialIndex = -1;
    ViewTokenizer lines(content, "\n\r\f");
    for (std::string_view line = lines.next(); !line.empty(); line = lines.next())
    {
        if (line[0] == '#')
            continue;
        ViewTokenizer words(line, WHITESPACE);
        const std::string_view keyword = words.next();
        if (keyword == "newmtl")
        {
            materials.emplace_back(std::string(words.next()));
            currentMaterialIndex = static_cast<int>(materials.size()) - 1;
            continue;
        }
        if (currentMaterialIndex < 0)
            continue;
        ObjMaterial& material = materials[static_cast<std::size_t>(currentMaterialIndex)];
        if (keyword == "Ka")
            readColour(words, material.ambient);
        else if (keyword == "Kd")
            readColour(words, material.diffuse);
        else if (keyword == "Ks")
            readColour(words, material.specular);
        else if (keyword == "Ns")
            material.shininess = parseReal(words.next());
        else if (keyword == "d")
        {
            const float alpha = parseReal(words.next());
            material.ambient[3] = alpha;
            material.diffuse[3] = alpha;
            material.specular[3] = alpha;
        }
        else if (keyword == "map_Kd")
            material.textureName = words.next();
    }
    return true;
}
