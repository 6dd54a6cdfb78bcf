// ObjModel::write: the exact text of both files, the numbering of equal values, the
// transform, the library path, and every way the call can fail.
#include "model/ObjModel.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>

namespace
{
// Two triangles over four vertices. Vertices 1 and 3 share a position but not a normal, and
// vertex 3 repeats vertex 1's texture coordinate; the second group has no name or material.
void buildTwoTriangles(ObjModel& model)
{
    // The four stored vertices give three different positions, two normals and three texture
    // coordinates. The second triangle, 2 1 3, is therefore expected as 3/3/1 2/2/1 2/2/2: vertex
    // 3 takes position 2 and texture coordinate 2 from vertex 1 and brings normal 2 of its own.
    // The expected texts in several tests depend on these numbers.
    model.vertices = {0, 0, 0, 1, 0.5f, -2, 0, 1, 0, 1, 0.5f, -2};
    model.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 1, 0};
    model.texCoords = {0, 0, 1, 0, 0.25f, 0.75f, 1, 0};
    model.indices = {0, 1, 2, 2, 1, 3};
    // One per triangle. The downward normal (0, 0, -1) appears in none of the expected files: the
    // vn lines come from the vertex normals.
    model.faceNormals = {{0, 0, 1}, {0, 0, -1}};
    // The two numbers are offset and count in indices, not in triangles, so the second run starts
    // at 3, the first index of the second triangle.
    model.groups = {{"body", "shiny", 0, 3}, {"", "", 3, 3}};
    ObjMaterial shiny("shiny");
    shiny.diffuse[0] = shiny.diffuse[1] = shiny.diffuse[2] = 0.8f;
    // The fourth component has no place in the expected library: Kd carries three numbers, and no
    // further line is written for this one.
    shiny.diffuse[3] = 0.5f;
    // The blank in the name is deliberate input: map_Kd must carry the name whole, unquoted, up to
    // the end of the line.
    shiny.textureName = "wood grain.png";
    model.materials = {shiny, ObjMaterial("plain")};
}

// The file without its first line, which carries the time stamp.
std::string afterStamp(const std::string& text)
{
    // A text without a line end gives the empty string, so a file cut off inside its first line
    // cannot match an expected body.
    const std::size_t end = text.find('\n');
    return end == std::string::npos ? "" : text.substr(end + 1);
}

// Keeps the line end. Without one, find gives npos, and npos + 1 wraps round to 0, so the result
// is empty instead of the whole text.
std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n') + 1);
}

// The library for the two materials of buildTwoTriangles, after the stamp. The entry for "plain"
// shows what a material holds when just its name is set, and has no map_Kd line because it names
// no texture.
const char* const TWO_TRIANGLES_MTL = "# Material Count: 2\n"
                                      "\n"
                                      "newmtl shiny\n"
                                      "Ka 0 0 0\n"
                                      "Kd 0.8 0.8 0.8\n"
                                      "Ks 1 1 1\n"
                                      "Ns 128\n"
                                      "map_Kd wood grain.png\n"
                                      "\n"
                                      "newmtl plain\n"
                                      "Ka 0 0 0\n"
                                      "Kd 1 1 1\n"
                                      "Ks 1 1 1\n"
                                      "Ns 128\n"
                                      "\n";

// Runs write in the folder's own directory, for paths without a directory part.
class WorkingDirectory
{
public:
    // The old directory is saved in the initializer, before the body changes it. Declare the
    // object after the TempDir it enters: it is then destroyed first, and the process has left the
    // folder when the TempDir's destructor runs. The current directory belongs to the whole
    // process, so relative paths on other threads change with it.
    explicit WorkingDirectory(const std::string& path)
        : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~WorkingDirectory() { std::filesystem::current_path(previous); }
    // A copy would put the directory back a second time, possibly after another object had changed
    // it.
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::filesystem::path previous;
};
}  // namespace

TEST(ObjWriter, WritesTheModelAndItsLibrary)
{
    struct Case
    {
        const char* what;
        bool writeTexCoords, modelHasTexCoords;
        std::string faces;  // everything after the normal block
    };
    // The second texture number is written as 1 minus the stored one: 0.75 becomes 0.25, and 0
    // becomes 1. Without texture coordinates the block is empty but its closing blank line stays,
    // hence the leading line end in the last two cases, and the references take the form 1//1. A
    // group with no material gets no usemtl line.
    const Case cases[] = {
        {"with texture coordinates", true, true,
         "vt 0 1\n"
         "vt 1 1\n"
         "vt 0.25 0.25\n"
         "\n"
         "g body\n"
         "usemtl shiny\n"
         "f 1/1/1 2/2/1 3/3/1\n"
         "\n"
         "g \n"
         "f 3/3/1 2/2/1 2/2/2\n"
         "\n"},
        {"texture coordinates not asked for", false, true,
         "\n"
         "g body\n"
         "usemtl shiny\n"
         "f 1//1 2//1 3//1\n"
         "\n"
         "g \n"
         "f 3//1 2//1 2//2\n"
         "\n"},
        {"asked for, but the model has none", true, false,
         "\n"
         "g body\n"
         "usemtl shiny\n"
         "f 1//1 2//1 3//1\n"
         "\n"
         "g \n"
         "f 3//1 2//1 2//2\n"
         "\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir folder;
        ObjModel model;
        buildTwoTriangles(model);
        if (!c.modelHasTexCoords)
            model.texCoords.clear();
        model.errorMessage = "earlier";
        const std::string path = folder.path() + "model.obj";
        ASSERT_TRUE(model.write(path.c_str(), c.writeTexCoords));
        EXPECT_EQ(model.errorMessage, "earlier");  // a success leaves the message

        // The header counts the four stored vertices, although three v lines follow once equal
        // positions are merged. The mtllib line repeats the directory exactly as it was passed to
        // write.
        EXPECT_EQ(afterStamp(readTextFile(path)), "# Triangle Count: 2\n"
                                                  "#   Vertex Count: 4\n"
                                                  "#    Group Count: 2\n"
                                                  "\n"
                                                  "mtllib " +
                                                      folder.path() +
                                                      "model.mtl\n"
                                                      "\n"
                                                      "v 0 0 0\n"
                                                      "v 1 0.5 -2\n"
                                                      "v 0 1 0\n"
                                                      "\n"
                                                      "vn 0 0 1\n"
                                                      "vn 0 1 0\n"
                                                      "\n" +
                                                      c.faces);
        // The library is the same in the three cases: whether texture coordinates are written has
        // no influence on the materials, map_Kd included.
        EXPECT_EQ(afterStamp(readTextFile(folder.path() + "model.mtl")), TWO_TRIANGLES_MTL);
    }
}

TEST(ObjWriter, BothFilesCarryOneTimeStampInCtimeForm)
{
    TempDir folder;
    ObjModel model;
    buildTwoTriangles(model);
    const std::string path = folder.path() + "model.obj";
    // The clock is read on both sides of the write, because the second may change while it runs.
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(model.write(path.c_str()));
    const std::time_t after = std::time(nullptr);

    const std::string objStamp = firstLine(readTextFile(path));
    EXPECT_EQ(firstLine(readTextFile(folder.path() + "model.mtl")), objStamp);
    // ctime pads a one-digit day with a blank, as in "Jan  5", hence the class that allows a blank
    // before the last digit. The line end in the pattern is the one ctime itself puts after the
    // year.
    EXPECT_TRUE(std::regex_match(objStamp, std::regex("# Generated by ObjModel\\. -- [A-Z][a-z]{2} "
                                                      "[A-Z][a-z]{2} [ 0-9]\\d "
                                                      "\\d\\d:\\d\\d:\\d\\d \\d{4}\n")))
        << objStamp;
    // Collects the stamp for every second from before to after, each ending in ctime's line end,
    // and looks for the written one among them. An empty stamp would be found too, so this check
    // needs the pattern above.
    std::string allowed;
    for (std::time_t t = before; t <= after; ++t)
        allowed += std::string("# Generated by ObjModel. -- ") + std::ctime(&t);
    EXPECT_NE(allowed.find(objStamp), std::string::npos) << objStamp;
}

TEST(ObjWriter, ValuesWithEqualSixDigitTextAreWrittenOnce)
{
    TempDir folder;
    ObjModel model;
    // 1.0000001f and 1.0000002f are different floats, yet both print as 1 with six digits, so the
    // first two vertices must share position 1. The same holds for the normals' 1 and 0.9999999f.
    model.vertices = {1.0000001f, 1.0000001f, 1.0000001f, 1.0000002f, 1.0000002f,
                      1.0000002f, 0,          0,          0};
    model.normals = {0, 0, 1, 0, 0, 0.9999999f, 0, 1, 0};
    model.indices = {0, 1, 2};
    model.groups = {{"g", "", 0, 3}};
    const std::string path = folder.path() + "model.obj";
    ASSERT_TRUE(model.write(path.c_str()));
    // The triangle keeps its three corners although two of them now have the same number: 1//1
    // 1//1 2//2. The two blank lines before the group close the normal block and the empty texture
    // block.
    EXPECT_NE(afterStamp(readTextFile(path))
                  .find("v 1 1 1\n"
                        "v 0 0 0\n"
                        "\n"
                        "vn 0 0 1\n"
                        "vn 0 1 0\n"
                        "\n"
                        "\n"
                        "g g\n"
                        "f 1//1 1//1 2//2\n"),
              std::string::npos)
        << readTextFile(path);
}

TEST(ObjWriter, TransformMovesPositionsAndTurnsNormalsKeyedByStoredValues)
{
    struct Case
    {
        const char* what;
        Matrix4 transform;
        std::string blocks;
    };
    // A new Matrix4 is the identity, so the cases set just what differs. Elements 12, 13 and 14
    // hold the translation, which moves positions but not normals: (1, 2, 3) becomes (11, 2, 3),
    // while the normal (0, 0, 1) stays.
    Matrix4 translation;
    translation[12] = 10.0f;
    Matrix4 scaled;  // normals are turned by the 3 by 3 block and not made unit again
    // With the move of 1 along y added after scaling, (1, 2, 3) becomes (2, 2 * 2 + 1, 6), that is
    // 2 5 6.
    scaled[0] = scaled[5] = scaled[10] = 2.0f;
    scaled[13] = 1.0f;
    Matrix4 flattening;  // sends every position to one point: keys still tell them apart
    flattening[0] = flattening[5] = flattening[10] = 0.0f;
    flattening[12] = 7.0f;
    const Case cases[] = {
        {"translation", translation, "v 11 2 3\nv 10 0 0\nv 10 1 0\n\nvn 0 0 1\nvn 1 0 0\n\n"},
        {"scale", scaled, "v 2 5 6\nv 0 1 0\nv 0 3 0\n\nvn 0 0 2\nvn 2 0 0\n\n"},
        {"flattening", flattening, "v 7 0 0\nv 7 0 0\nv 7 0 0\n\nvn 0 0 0\nvn 0 0 0\n\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir folder;
        ObjModel model;
        model.vertices = {1, 2, 3, 0, 0, 0, 0, 1, 0};
        model.normals = {0, 0, 1, 1, 0, 0, 1, 0, 0};
        model.indices = {0, 1, 2};
        model.groups = {{"g", "", 0, 3}};
        const std::string path = folder.path() + "model.obj";
        ASSERT_TRUE(model.write(path.c_str(), false, &c.transform));
        const std::string text = readTextFile(path);
        // The + 1 steps over the line end, so the cut starts at the first v. It stops at the line
        // end just before the group, which is the blank line of the empty texture block, and so
        // the expected text ends with a single blank line.
        const std::size_t blocks = text.find("\nv ") + 1;
        EXPECT_EQ(text.substr(blocks, text.find("\ng ") - blocks), c.blocks);
        // The references are the same for the three matrices. Normals 1 and 2 are equal as stored
        // and share number 2. The positions keep three numbers even when flattened, where their
        // three v lines read alike.
        EXPECT_NE(text.find("f 1//1 2//2 3//2\n"), std::string::npos);
        // The model itself is not moved.
        EXPECT_EQ(model.vertices[0], 1.0f);
    }
}

TEST(ObjWriter, ModelWithoutGroupsOrMaterialsWritesOnlyHeadersAndBlocks)
{
    TempDir folder;
    ObjModel model;
    // The values reach both ends of the six-digit form: 1e-05 and 1234567 switch to an exponent,
    // the latter rounded to 1.23457e+06. The two normals and the two texture coordinates are
    // equal, so one line of each is left.
    model.vertices = {0.5f, 1e-05f, -0.333333f, 1234567.0f, 0, 0};
    model.normals = {0, 0, 1, 0, 0, 1};
    model.texCoords = {0.5f, 0.25f, 0.5f, 0.25f};
    const std::string path = folder.path() + "empty.obj";
    ASSERT_TRUE(model.write(path.c_str(), true));
    EXPECT_EQ(afterStamp(readTextFile(path)), "# Triangle Count: 0\n"
                                              "#   Vertex Count: 2\n"
                                              "#    Group Count: 0\n"
                                              "\n"
                                              "mtllib " +
                                                  folder.path() +
                                                  "empty.mtl\n"
                                                  "\n"
                                                  "v 0.5 1e-05 -0.333333\n"
                                                  "v 1.23457e+06 0 0\n"
                                                  "\n"
                                                  "vn 0 0 1\n"
                                                  "\n"
                                                  "vt 0.5 0.75\n"
                                                  "\n");
    EXPECT_EQ(afterStamp(readTextFile(folder.path() + "empty.mtl")), "# Material Count: 0\n\n");

    // Without vertices even the normal block is skipped; its blank line stays.
    ObjModel nothing;
    ASSERT_TRUE(nothing.write(path.c_str(), true));
    // This write goes over the file of the first model. Of the five line ends after the library's
    // name, the first ends the mtllib line; the others are the blank lines after it and after the
    // empty position, normal and texture blocks.
    EXPECT_EQ(afterStamp(readTextFile(path)), "# Triangle Count: 0\n"
                                              "#   Vertex Count: 0\n"
                                              "#    Group Count: 0\n"
                                              "\n"
                                              "mtllib " +
                                                  folder.path() + "empty.mtl\n\n\n\n\n");
}

TEST(ObjWriter, LibraryPathReplacesTheLastExtensionOfTheWholePath)
{
    struct Case
    {
        const char* fileName;
        const char* mtlPath;
    };
    // The last dot is looked for in the whole path, directories included: in "a.b/model" it is the
    // folder's dot, so the library becomes a.mtl beside that folder. Without a dot the extension
    // is appended, and "archive.tar.obj" loses just its last part.
    const Case cases[] = {
        {"model.obj", "model.mtl"},
        {"out/model.obj", "out/model.mtl"},
        {"model", "model.mtl"},
        {"a.b/model", "a.mtl"},
        {"archive.tar.obj", "archive.tar.mtl"},
        {"out/.obj", "out/.mtl"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fileName);
        TempDir folder;
        // The folders have to exist beforehand, since write does not create them.
        std::filesystem::create_directories(folder.path() + "out");
        std::filesystem::create_directories(folder.path() + "a.b");
        // The names must stay relative: in a full path, a dot in the temporary folder's own name
        // would take part in the search for the extension. The files are read back by the same
        // relative names, so this object has to live until the end of the loop body.
        const WorkingDirectory inFolder(folder.path());
        ObjModel model;
        buildTwoTriangles(model);
        ASSERT_TRUE(model.write(c.fileName));
        const std::string text = readTextFile(c.fileName);
        EXPECT_NE(text.find(std::string("\nmtllib ") + c.mtlPath + "\n\n"), std::string::npos);
        EXPECT_EQ(afterStamp(readTextFile(c.mtlPath)), TWO_TRIANGLES_MTL);
    }
}

TEST(ObjWriter, ReplacesAnExistingFile)
{
    TempDir folder;
    // Both old files are far longer than the new ones, so a write that did not cut them would
    // leave a tail of old letters.
    const std::string path = folder.write("model.obj", std::string(100000, 'x'));
    folder.write("model.mtl", std::string(100000, 'y'));
    ObjModel model;
    buildTwoTriangles(model);
    ASSERT_TRUE(model.write(path.c_str()));
    // Looks for eight letters in a row, because the file also holds the folder's path in its
    // mtllib line, where a single x may well occur.
    EXPECT_EQ(readTextFile(path).find("xxxxxxxx"), std::string::npos);
    EXPECT_EQ(afterStamp(readTextFile(folder.path() + "model.mtl")), TWO_TRIANGLES_MTL);
}

TEST(ObjWriter, FailuresSayWhatAndWhere)
{
    struct Case
    {
        const char* what;
        std::string fileName;  // relative to the folder
        void (*prepare)(const TempDir&);
        std::string message;  // the path in it relative to the folder too
        bool objWritten;
    };
    // The third case fails after the model file has been finished, so that file stays although
    // write returns false. In the last case changing the extension gives the same name again, and
    // the call is refused before a file is created.
    const Case cases[] = {
        {"the file is a folder", "model.obj",
         [](const TempDir& d) { std::filesystem::create_directory(d.path() + "model.obj"); },
         "Failed to open a file to save: model.obj", false},
        {"its folder does not exist", "missing/model.obj", [](const TempDir&) {},
         "Failed to open a file to save: missing/model.obj", false},
        {"the library is a folder", "model.obj",
         [](const TempDir& d) { std::filesystem::create_directory(d.path() + "model.mtl"); },
         "Failed to open a mtl file to save: model.mtl", true},
        {"the file would be its own library", "model.mtl", [](const TempDir&) {},
         "The mtl file would replace the file to save: model.mtl", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir folder;
        c.prepare(folder);
        ObjModel model;
        buildTwoTriangles(model);
        const std::string path = folder.path() + c.fileName;
        EXPECT_FALSE(model.write(path.c_str()));
        // Splits the message after its last colon and blank, so that the temporary folder can be
        // put in front of the name: "... to save: " + folder + "model.obj".
        const std::size_t pathStart = c.message.rfind(": ") + 2;
        EXPECT_EQ(model.errorMessage,
                  c.message.substr(0, pathStart) + folder.path() + c.message.substr(pathStart));
        // The last face line shows that the model file is complete. Otherwise the test asks for a
        // regular file and not for mere existence, because in the first case a directory stands at
        // that path.
        if (c.objWritten)
            EXPECT_NE(readTextFile(path).find("f 3//1 2//1 2//2\n\n"), std::string::npos);
        else
            EXPECT_FALSE(std::filesystem::is_regular_file(path));
        EXPECT_FALSE(std::filesystem::exists(folder.path() + "missing"));
    }

    ObjModel model;
    EXPECT_FALSE(model.write(nullptr));
    EXPECT_EQ(model.errorMessage, "File name is not defined.");
}

TEST(ObjWriter, AFullDiskIsAFailure)
{
    // Opening /dev/full succeeds and writing to it fails for lack of space, so this reaches the
    // errors that come after a successful open. Systems without the device skip the test.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    struct Case
    {
        const char* what;
        const char* link;  // the file that reaches /dev/full
        const char* message;
        const char* path;
    };
    const Case cases[] = {
        {"the model file", "model.obj", "Failed to write a file to save: ", "model.obj"},
        {"the library", "model.mtl", "Failed to write a mtl file to save: ", "model.mtl"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir folder;
        // The link has the name write is going to open, so the text for that one file goes to the
        // device while the other file is an ordinary one.
        std::filesystem::create_symlink("/dev/full", folder.path() + c.link);
        ObjModel model;
        buildTwoTriangles(model);
        EXPECT_FALSE(model.write((folder.path() + "model.obj").c_str()));
        EXPECT_EQ(model.errorMessage, c.message + folder.path() + c.path);
    }
}

TEST(ObjWriter, IncompleteArraysAreLeftOutInsteadOfReadPast)
{
    struct Case
    {
        const char* what;
        void (*breakIt)(ObjModel&);
        std::string expected;  // from the position block on
    };
    // An optional array is used whole or not at all: three normals for four vertices drop the
    // normal block and the normal references of every face, not just those of vertex 3. A group
    // whose triangles are left out keeps its g line.
    const Case cases[] = {
        {"one normal short: faces without normals", [](ObjModel& m) { m.normals.resize(9); },
         "v 0 0 0\nv 1 0.5 -2\nv 0 1 0\n\n\nvt 0 1\nvt 1 1\nvt 0.25 0.25\n\n"
         "g body\nusemtl shiny\nf 1/1 2/2 3/3\n\ng \nf 3/3 2/2 2/2\n\n"},
        {"no normals and no texture coordinates",
         [](ObjModel& m) {
             // With both arrays gone the references shrink to bare position numbers, and the blank
             // lines of the two empty blocks remain.
             m.normals.clear();
             m.texCoords.clear();
         },
         "v 0 0 0\nv 1 0.5 -2\nv 0 1 0\n\n\n\n"
         "g body\nusemtl shiny\nf 1 2 3\n\ng \nf 3 2 2\n\n"},
        {"one texture coordinate short: written without",
         [](ObjModel& m) { m.texCoords.resize(6); },
         "v 0 0 0\nv 1 0.5 -2\nv 0 1 0\n\nvn 0 0 1\nvn 0 1 0\n\n\n"
         "g body\nusemtl shiny\nf 1//1 2//1 3//1\n\ng \nf 3//1 2//1 2//2\n\n"},
        {"an index past the vertices: that triangle is left out",
         [](ObjModel& m) { m.indices[5] = 4; },
         "v 0 0 0\nv 1 0.5 -2\nv 0 1 0\n\nvn 0 0 1\nvn 0 1 0\n\n"
         "vt 0 1\nvt 1 1\nvt 0.25 0.25\n\n"
         "g body\nusemtl shiny\nf 1/1/1 2/2/1 3/3/1\n\ng \n\n"},
        {"runs reaching outside the indices are cut to whole triangles",
         [](ObjModel& m) {
             // A negative offset is moved to 0 and the count of 3 kept, so this group still draws
             // the first triangle.
             m.groups[0].indexOffset = -3;
             // With the index added below there are seven, so four are left from offset 3 on; cut
             // to whole triangles that is one. The group starting at 900 has none and leaves just
             // its g line.
             m.groups[1].indexCount = 400;
             m.groups.push_back({"far", "", 900, 3});
             m.indices.push_back(0);
         },
         "v 0 0 0\nv 1 0.5 -2\nv 0 1 0\n\nvn 0 0 1\nvn 0 1 0\n\n"
         "vt 0 1\nvt 1 1\nvt 0.25 0.25\n\n"
         "g body\nusemtl shiny\nf 1/1/1 2/2/1 3/3/1\n\n"
         "g \nf 3/3/1 2/2/1 2/2/2\n\ng far\n\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir folder;
        ObjModel model;
        buildTwoTriangles(model);
        c.breakIt(model);
        const std::string path = folder.path() + "model.obj";
        // Left-out data is not an error: write still returns true.
        ASSERT_TRUE(model.write(path.c_str(), true));
        const std::string text = readTextFile(path);
        // Takes the text through to the end of the file, so anything written after the last group
        // would show as well.
        EXPECT_EQ(text.substr(text.find("\nv ") + 1), c.expected);
    }
}

namespace
{
// One triangle corner as drawn: where it is, how it is lit, where its texture comes from.
struct Corner
{
    std::string group, material;
    Vector3 position, normal;
    Vector2 texCoord;
};

// Resolves the indices into one value per corner, in drawing order, so two models can be compared
// even if their vertices are numbered or shared differently. Nothing is checked here: the runs
// must lie inside the indices, and every vertex used needs a normal.
std::vector<Corner> cornersOf(const ObjModel& model)
{
    std::vector<Corner> corners;
    for (const ObjGroup& group : model.groups)
    {
        for (int k = group.indexOffset; k < group.indexOffset + group.indexCount; ++k)
        {
            const std::uint32_t v = model.indices[static_cast<std::size_t>(k)];
            Corner corner{group.name, group.materialName, {}, {}, {}};
            corner.position = {model.vertices[3 * v], model.vertices[3 * v + 1],
                               model.vertices[3 * v + 2]};
            corner.normal = {model.normals[3 * v], model.normals[3 * v + 1],
                             model.normals[3 * v + 2]};
            // Without texture coordinates the field keeps its initial value, which is why
            // expectSameCorners has to be told whether to compare it.
            if (!model.texCoords.empty())
                corner.texCoord = {model.texCoords[2 * v], model.texCoords[2 * v + 1]};
            corners.push_back(corner);
        }
    }
    return corners;
}

// Six significant digits, relative to the size of the value (and absolute near zero).
void expectNear6(float actual, float expected)
{
    // Rounding to six digits changes a value by at most 5 parts in a million, half of what is
    // allowed here. For -98765.4321, written as -98765.4, the limit is about 0.99; for 0.1 it is
    // 0.00001.
    EXPECT_NEAR(actual, expected, 1e-5f * std::max(1.0f, std::fabs(expected)));
}

void expectSameCorners(const ObjModel& read, const std::vector<Corner>& expected,
                       bool withTexCoords)
{
    const std::vector<Corner> actual = cornersOf(read);
    // The loop below uses the same position in both lists, so unequal sizes must stop it. The
    // assertion leaves this function, not the test that called it.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < actual.size(); ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_EQ(actual[k].group, expected[k].group);
        // The middle group was written without a usemtl line, and its material is expected to be
        // empty: "shiny" of the group before must not carry over.
        EXPECT_EQ(actual[k].material, expected[k].material);
        for (int i = 0; i < 3; ++i)
        {
            expectNear6((&actual[k].position.x)[i], (&expected[k].position.x)[i]);
            expectNear6((&actual[k].normal.x)[i], (&expected[k].normal.x)[i]);
        }
        if (withTexCoords)
        {
            expectNear6(actual[k].texCoord.x, expected[k].texCoord.x);
            expectNear6(actual[k].texCoord.y, expected[k].texCoord.y);
        }
    }
}

// Three groups, the middle one without material; positions and normals off the six-digit
// grid, shared vertices and repeated values.
void buildThreeGroups(ObjModel& model)
{
    // Has to come first: the additions rely on its four vertices, six indices and two materials.
    // The new vertex becomes number 4, and the new run starts at index 6.
    buildTwoTriangles(model);
    model.vertices.insert(model.vertices.end(), {0.123456789f, -98765.4321f, 3.3333333f});
    model.normals.insert(model.normals.end(), {0.6f, 0, 0.8f});
    model.texCoords.insert(model.texCoords.end(), {0.1f, 0.9f});
    model.indices.insert(model.indices.end(), {4, 0, 1, 1, 4, 2});
    // Keeps one face normal per triangle, now four. Their values play no part in the comparison
    // after reading; the test checks their number.
    model.faceNormals.resize(4);
    model.groups.push_back({"tail", "plain", 6, 6});
    model.materials[0].textureName = "wood.png";  // the reader keeps one word
    model.materials[1].ambient[0] = 0.2f;
    model.materials[1].specular[2] = 0.333333f;
    model.materials[1].shininess = 12.5f;
}
}  // namespace

TEST(ObjWriter, ReadingBackGivesTheSameTrianglesGroupsAndMaterials)
{
    Matrix4 turnAndMove;  // 90 degrees about z, then (1, 2, 3) further: normals stay unit
    // Elements 0 to 2 are where the x axis goes and 4 to 6 where y goes, so x turns to y and y to
    // minus x. The point (1, 0.5, -2) turns to (-0.5, 1, -2) and, moved by (1, 2, 3), ends at
    // (0.5, 3, 1).
    turnAndMove[0] = 0;
    turnAndMove[1] = 1;
    turnAndMove[4] = -1;
    turnAndMove[5] = 0;
    turnAndMove[12] = 1;
    turnAndMove[13] = 2;
    turnAndMove[14] = 3;
    struct Case
    {
        const char* what;
        bool writeTexCoords;
        const Matrix4* transform;
    };
    const Case cases[] = {
        {"positions and normals", false, nullptr},
        {"with texture coordinates", true, nullptr},
        {"with a transform", true, &turnAndMove},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir folder;
        // The library is named with the path as written and looked for beside the file,
        // so the file is written by its bare name.
        const WorkingDirectory inFolder(folder.path());
        ObjModel model;
        buildThreeGroups(model);
        ASSERT_TRUE(model.write("model.obj", c.writeTexCoords, c.transform));

        // Taken from the model after the write, which leaves it unmoved; the transform is
        // therefore applied to the expected corners below. Texture coordinates are compared as
        // stored, so the reader has to undo the 1 minus v of the file.
        std::vector<Corner> expected = cornersOf(model);
        if (c.transform != nullptr)
        {
            for (Corner& corner : expected)
            {
                corner.position = ObjModel::transformPoint(*c.transform, corner.position);
                // The quarter turn written out by hand, without the translation: the normal (0, 1,
                // 0) becomes (-1, 0, 0).
                corner.normal = {-corner.normal.y, corner.normal.x, corner.normal.z};
            }
        }

        ObjModel read;
        ASSERT_TRUE(read.read("model.obj")) << read.errorMessage;
        // A successful read sets this message, whereas a successful write leaves the message
        // alone.
        EXPECT_EQ(read.errorMessage, "No Error.");
        EXPECT_EQ(read.texCoords.empty(), !c.writeTexCoords);
        ASSERT_EQ(read.groups.size(), 3u);
        EXPECT_EQ(read.faceNormals.size(), 4u);
        expectSameCorners(read, expected, c.writeTexCoords);

        // The materials are compared by position, so the library must keep their order, and the
        // counts have to agree before the loop indexes both lists.
        ASSERT_EQ(read.materials.size(), model.materials.size());
        for (std::size_t i = 0; i < read.materials.size(); ++i)
        {
            SCOPED_TRACE(i);
            const ObjMaterial& a = read.materials[i];
            const ObjMaterial& b = model.materials[i];
            EXPECT_EQ(a.name, b.name);
            EXPECT_EQ(a.textureName, b.textureName);
            for (int j = 0; j < 3; ++j)
            {
                expectNear6(a.ambient[j], b.ambient[j]);
                // Three components are compared; the fourth, 0.5 in "shiny", is not in the library
                // and cannot come back.
                expectNear6(a.diffuse[j], b.diffuse[j]);
                expectNear6(a.specular[j], b.specular[j]);
            }
            expectNear6(a.shininess, b.shininess);
        }
    }
}
