// ObjModel::readMtl: one MTL material library, appended to the model's materials.
// Property lines before the library's first "newmtl" belong to no material and are ignored;
// blanks around the library name (the rest of an "mtllib" line) are trimmed. A colour of one
// value is a grey; a texture map's name is the rest of its line after the map options.
#include "model/MtlReader.h"

#include "model/InputFile.h"
#include "model/LibrariesRead.h"
#include "model/NumberParsing.h"
#include "model/ObjModel.h"
#include "model/Tokenizer.h"

#include <algorithm>
#include <charconv>

namespace
{

void readColour(ViewTokenizer& words, float* rgba)
{
    // Alpha belongs to "d". A colour written with one value is a grey, as the format means
    // it; otherwise a missing field gives 0.
    rgba[0] = parseReal(words.next());
    const std::string_view green = words.next();
    if (green.empty())
    {
        rgba[1] = rgba[0];
        rgba[2] = rgba[0];
        return;
    }
    rgba[1] = parseReal(green);
    rgba[2] = parseReal(words.next());
}

// Whether the whole token is a decimal number, as the numeric operands of a map option are.
// std::from_chars, so that the process's locale cannot change the answer.
bool isNumber(std::string_view token)
{
    if (!token.empty() && token[0] == '+')
        token.remove_prefix(1);
    double value = 0;
    const char* end = token.data() + token.size();
    const std::from_chars_result result = std::from_chars(token.data(), end, value);
    return !token.empty() && result.ec == std::errc() && result.ptr == end;
}

// The options a texture map line may carry before its file name, with their operands: the
// first operand is always taken, further ones (up to the most) only while they are numbers.
struct MapOption
{
    std::string_view name;
    int mostOperands;
};
constexpr MapOption MAP_OPTIONS[] = {
    {"-blendu", 1},  {"-blendv", 1}, {"-bm", 1}, {"-boost", 1}, {"-cc", 1}, {"-clamp", 1},
    {"-imfchan", 1}, {"-mm", 2},     {"-o", 3},  {"-s", 3},     {"-t", 3},  {"-texres", 1},
};

}  // namespace

std::string_view readMapFileName(ViewTokenizer& words)
{
    for (;;)
    {
        ViewTokenizer ahead = words;
        const std::string_view word = ahead.next();
        const MapOption* option = nullptr;
        for (const MapOption& candidate : MAP_OPTIONS)
            if (word == candidate.name)
                option = &candidate;
        if (option == nullptr)
            break;
        ahead.next();
        for (int operand = 1; operand < option->mostOperands; ++operand)
        {
            ViewTokenizer next = ahead;
            if (!isNumber(next.next()))
                break;
            ahead = next;
        }
        words = ahead;
    }
    const std::string_view rest = words.rest();
    return rest.substr(0, rest.find_last_not_of(WHITESPACE) + 1);
}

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
    const auto fail = [&] {
        errorMessage = "Failed to open a MTL file to read: " + path;
        return false;
    };
    // Within one read, a library named again adds nothing (its materials are there, and
    // the lookups find the first of each name) and is not opened again: a missing one
    // says so again.
    bool* opened = nullptr;
    if (librariesRead != nullptr)
    {
        const auto [named, isNew] = librariesRead->byPath.try_emplace(path, false);
        if (!isNew)
            return named->second || fail();
        mtlLibraryPaths.push_back(path);
        opened = &named->second;
    }

    std::string content;
    if (libraryResolver != nullptr)
    {
        // A read from memory: the resolver has the library, or nobody has. No file's path
        // holds a NUL byte, so a read from files finds no such library.
        std::optional<std::string> bytes;
        if (*libraryResolver && path.find('\0') == std::string::npos)
            bytes = (*libraryResolver)(path);
        if (!bytes)
            return fail();
        InputFile file;
        file.openMemory(*bytes);
        file.readAll(content);  // without a byte-order mark, as from a file
    }
    else
    {
        InputFile file;
        if (!file.open(path))
            return fail();
        if (librariesRead != nullptr && !librariesRead->files.insert(file.identity()).second)
            return *opened = true;
        if (!file.readAll(content))
            return fail();
    }
    if (opened != nullptr)
        *opened = true;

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
            material.textureName = readMapFileName(words);
    }
    return true;
}
