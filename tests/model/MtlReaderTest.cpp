// ObjModel::readMtl: properties, line ends, where a library is looked for, what a missing
// library leaves, and the lines that have no material to act on.
#include "model/ObjModel.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Ties a model to a temporary folder: with directory set to that folder's path, readMtl is handed
// a bare name and finds the file there. Both live as long as the instance, so several reads
// through one instance build up the same model, while a new instance starts from an empty one.
struct Library
{
    TempDir folder;
    ObjModel model;

    Library() { model.directory = folder.path(); }
    // Writes text under name and at once reads it back, so the result is that of readMtl. Reading
    // again adds to what earlier calls left in model.
    bool read(const std::string& text, const std::string& name = "lib.mtl")
    {
        folder.write(name, text);
        return model.readMtl(name);
    }
};

// Copies a colour out as a vector so that one EXPECT_EQ compares all four components exactly.
// values must point to at least four floats.
std::vector<float> rgba(const float* values)
{
    return std::vector<float>(values, values + 4);
}

}  // namespace

// Each case lists a material's full state, so values its text never sets must come out as the
// defaults: ambient 0 0 0, diffuse and specular 1 1 1, opacity 1, shininess 128. Opacity is the
// fourth component of all three colours: "Kd 1 0 0" with "d 0.5" gives diffuse 1 0 0 0.5 and also
// turns the untouched ambient into 0 0 0 0.5.
TEST(MtlReader, PropertiesOfAMaterial)
{
    struct Case
    {
        const char* what;
        const char* text;
        std::vector<float> ambient, diffuse, specular;
        float shininess;
    };
    const Case cases[] = {
        {"diffuse and opacity",
         "newmtl red\nKd 1 0 0\nd 0.5\n",
         {0, 0, 0, 0.5f},
         {1, 0, 0, 0.5f},
         {1, 1, 1, 0.5f},
         128},
        {"opacity first, colour keeps it",
         "newmtl red\nd 0.5\nKd 1 0 0\n",
         {0, 0, 0, 0.5f},
         {1, 0, 0, 0.5f},
         {1, 1, 1, 0.5f},
         128},
        {"one value is a grey",
         "newmtl grey\nKa 0.25\nKd 0.5\nKs 2\n",
         {0.25f, 0.25f, 0.25f, 1},
         {0.5f, 0.5f, 0.5f, 1},
         {2, 2, 2, 1},
         128},
        {"of two values, the missing blue is zero; with none, black",
         "newmtl x\nKd 0.5 0.25\nKa\nKs \t\n",
         {0, 0, 0, 1},
         {0.5f, 0.25f, 0, 1},
         {0, 0, 0, 1},
         128},
        {"all of them, unclamped",
         "newmtl x\nKa 0.1 0.2 0.3\nKd 2 3 4\nKs -1 0 1\nNs 10\n",
         {0.1f, 0.2f, 0.3f, 1},
         {2, 3, 4, 1},
         {-1, 0, 1, 1},
         10},
        {"others ignored",
         "newmtl x\nKe 1 1 1\nNi 1.5\nillum 2\nTr 0.5\nmap_Ks a.png\n",
         {0, 0, 0, 1},
         {1, 1, 1, 1},
         {1, 1, 1, 1},
         128},
        {"keywords are case-sensitive",
         "newmtl x\nkd 0 0 0\nNS 1\n",
         {0, 0, 0, 1},
         {1, 1, 1, 1},
         {1, 1, 1, 1},
         128},
        {"indented with tabs, CR LF",
         "\tnewmtl x\r\n\t Kd 0 1 0\r\n",
         {0, 0, 0, 1},
         {0, 1, 0, 1},
         {1, 1, 1, 1},
         128},
        {"lone CR and form feed",
         "newmtl x\rKd 0 1 0\fNs 3",
         {0, 0, 0, 1},
         {0, 1, 0, 1},
         {1, 1, 1, 1},
         3},
        {"comments and blank lines",
         "# lib\n\n\nnewmtl x\n#Kd 0 0 0\n  # Ns 1\n",
         {0, 0, 0, 1},
         {1, 1, 1, 1},
         {1, 1, 1, 1},
         128},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Library library;
        ASSERT_TRUE(library.read(c.text));
        // An assertion, since materials[0] below needs an entry; a failure here ends the whole
        // test, not just this case.
        ASSERT_EQ(library.model.materials.size(), 1u);
        const ObjMaterial& m = library.model.materials[0];
        EXPECT_EQ(rgba(m.ambient), c.ambient);
        EXPECT_EQ(rgba(m.diffuse), c.diffuse);
        EXPECT_EQ(rgba(m.specular), c.specular);
        EXPECT_EQ(m.shininess, c.shininess);
        // "newmtl" makes its material the current one, and it stays so after the end of the file.
        EXPECT_EQ(library.model.currentMaterialIndex, 0);
    }
}

TEST(MtlReader, Names)
{
    Library library;
    ASSERT_TRUE(library.read("newmtl a b\nnewmtl\nnewmtl a\n"));
    const std::vector<ObjMaterial>& m = library.model.materials;
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].name, "a");  // the first word only
    EXPECT_EQ(m[1].name, "");
    EXPECT_EQ(m[2].name, "a");  // a name defined twice gives two entries
    // Entries 0 and 2 are both called "a"; the search gives the first. The nameless entry can be
    // found as well.
    EXPECT_EQ(library.model.findMaterial("a"), 0);
    EXPECT_EQ(library.model.findMaterial(""), 1);
}

TEST(MtlReader, TextureNamesAfterTheMapOptions)
{
    struct Case
    {
        // Appended with nothing in between, so each text brings its own leading blank and ""
        // leaves a bare keyword.
        const char* line;  // after "map_Kd"
        const char* textureName;
    };
    // Options are skipped with their operands, and what remains up to the trailing blanks is the
    // name. In " -s 2 3.png" the 2 is taken as an operand, but "3.png" is not a number as a whole,
    // so the name starts there.
    const Case cases[] = {
        {" wood.png", "wood.png"},
        {" maps\\wood grain.png", "maps\\wood grain.png"},  // directory and blanks kept
        {" \t my  texture.png \t", "my  texture.png"},
        {" -s 1 1 1 tex.png", "tex.png"},
        {" -o 0.5 tex.png", "tex.png"},          // fewer operands than the most
        {" -s 2 3.png", "3.png"},                // a name that begins with a digit
        {" -t +1 -1e-2 .5 tex.png", "tex.png"},  // numbers in all their forms
        {" -mm 0 1 -imfchan l tex.png", "tex.png"},
        {" -blendu off -blendv on -bm 0.2 -boost 2 -cc on -clamp off -texres 512 a b.png",
         "a b.png"},
        {" -s 1 1 1", ""},  // options and no name
        {"", ""},
        {" -unknown tex.png", "-unknown tex.png"},  // not an option: part of the name
        {" tex.png -s 1", "tex.png -s 1"},          // options come before the name only
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        Library library;
        // The "Ns 3" after the map line shows that reading resumes properly on the next line, even
        // when no name was found.
        ASSERT_TRUE(library.read(std::string("newmtl a\nmap_Kd") + c.line + "\nNs 3\n"));
        ASSERT_EQ(library.model.materials.size(), 1u);
        EXPECT_EQ(library.model.materials[0].textureName, c.textureName);
        EXPECT_EQ(library.model.materials[0].shininess, 3.0f);
    }
}

TEST(MtlReader, LibrariesAreAppended)
{
    Library library;
    ASSERT_TRUE(library.read("newmtl red\nNs 1\n", "a.mtl"));
    ASSERT_TRUE(library.read("newmtl red\nNs 2\n", "b.mtl"));
    // An empty library is still a successful read: it adds no material but becomes mtlFileName.
    ASSERT_TRUE(library.read("", "empty.mtl"));
    ASSERT_EQ(library.model.materials.size(), 2u);
    EXPECT_EQ(library.model.materials[1].shininess, 2.0f);
    EXPECT_EQ(library.model.mtlFileName, "empty.mtl");
}

// Before the first "newmtl" there is no material to act on; in particular not one of an
// earlier library that was still current.
TEST(MtlReader, PropertiesBeforeTheFirstMaterialAreIgnored)
{
    Library library;
    ASSERT_TRUE(library.read("Kd 0 0 0\nnewmtl red\nKd 1 0 0\n", "a.mtl"));
    // If red were still current here, it would end up with diffuse 0 1 0 0, shininess 5 and a
    // texture; the checks below look for exactly those changes.
    ASSERT_TRUE(library.read("Kd 0 1 0\nNs 5\nd 0\nmap_Kd x.png\nnewmtl blue\n", "b.mtl"));
    ASSERT_EQ(library.model.materials.size(), 2u);
    const ObjMaterial& red = library.model.materials[0];
    EXPECT_EQ(rgba(red.diffuse), (std::vector<float>{1, 0, 0, 1}));
    EXPECT_EQ(red.shininess, 128.0f);
    EXPECT_EQ(red.textureName, "");
}

TEST(MtlReader, LookedForBesideTheObjFileWithBlanksTrimmed)
{
    TempDir folder;
    folder.write("models/lib.mtl", "newmtl red\n");
    // Both lines name folders that do not exist. Only the last component counts, after either kind
    // of slash, so each leads to models/lib.mtl.
    folder.write("models/x.obj", "mtllib sub/lib.mtl \t\nmtllib  other\\lib.mtl\r\n");
    ObjModel model;
    ASSERT_TRUE(model.read((folder.path() + "models/x.obj").c_str()));
    EXPECT_EQ(model.errorMessage, "No Error.");
    EXPECT_EQ(model.mtlFileName, "lib.mtl");
    EXPECT_EQ(model.materials.size(), 1u);  // both lines name one file, read once
}

TEST(MtlReader, ALibraryThatCannotBeOpened)
{
    Library library;
    ASSERT_TRUE(library.read("newmtl red\n", "a.mtl"));
    // Set explicitly, so that a failed read that reset the index would show.
    library.model.currentMaterialIndex = 0;
    // Creating a file inside it makes dir.mtl a directory, which exists but is no library. The
    // empty name in the list below likewise leads to the folder itself.
    library.folder.write("dir.mtl/x", "");
    for (const std::string name : {"missing.mtl", "dir.mtl", ""})
    {
        SCOPED_TRACE(name);
        EXPECT_FALSE(library.model.readMtl(name));
        EXPECT_EQ(library.model.errorMessage,
                  "Failed to open a MTL file to read: " + library.folder.path() + name);
        EXPECT_EQ(library.model.materials.size(), 1u);
        EXPECT_EQ(library.model.currentMaterialIndex, 0);
    }
}
