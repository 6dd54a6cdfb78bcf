// ObjModel::read: the dialect, vertex sharing, fan triangulation, the missing-normal rule,
// groups and materials, the checks and repairs of faulty face references, what a failed
// read leaves behind, hostile paths and bytes, and files as exporters write them.
#include "ReaderTestSupport.h"
#include "model/InputFile.h"
#include "model/ObjFileReader.h"
#include "model/ObjModel.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <sched.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Four corners of a unit square in z = 0, and one above it so that quads can bend.
const char* const SQUARE = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\n";

struct Reader
{
    TempDir folder;
    ObjModel model;

    bool read(const std::string& text, const std::string& name = "model.obj")
    {
        return model.read(folder.write(name, text).c_str());
    }
    void writeFile(const std::string& name, const std::string& text) { folder.write(name, text); }
};

Vector3 normalOf(const ObjModel& model, std::size_t vertex)
{
    return Vector3(model.normals[3 * vertex], model.normals[3 * vertex + 1],
                   model.normals[3 * vertex + 2]);
}

void expectVector(const Vector3& v, float x, float y, float z)
{
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

std::vector<std::string> groupTexts(const ObjModel& model)
{
    std::vector<std::string> texts;
    for (const ObjGroup& g : model.groups)
        texts.push_back(g.name + ":" + g.materialName + ":" + std::to_string(g.indexOffset) + "+" +
                        std::to_string(g.indexCount));
    return texts;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Geometry

TEST(ObjReader, PositionsWithoutFacesMakeNoVertex)
{
    Reader r;
    ASSERT_TRUE(r.read("v 1 2 3\nv -4 5 6\n"));
    EXPECT_TRUE(r.model.vertices.empty());
    EXPECT_TRUE(r.model.groups.empty());
    EXPECT_EQ(r.model.boundingBox.minX, std::numeric_limits<float>::max());
    EXPECT_EQ(r.model.boundingBox.maxZ, -std::numeric_limits<float>::max());
    EXPECT_EQ(r.model.errorMessage, "No Error.");
}

TEST(ObjReader, QuadBecomesAFanWithOneNormalPerVertex)
{
    Reader r;
    ASSERT_TRUE(r.read(std::string(SQUARE) + "f 1 2 3 5\n"));
    const ObjModel& m = r.model;
    EXPECT_EQ(m.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 3, 0}));
    ASSERT_EQ(m.faceNormals.size(), 2u);
    ASSERT_EQ(m.vertices.size(), 12u);
    EXPECT_EQ(m.vertices[9], 0.0f);  // the fourth vertex is position 5, (0, 0, 1)
    EXPECT_EQ(m.vertices[11], 1.0f);
    // The first three vertices came with the first triangle, the fourth with the second.
    for (std::size_t v = 0; v < 3; ++v)
        EXPECT_TRUE(normalOf(m, v) == m.faceNormals[0]) << v;
    EXPECT_TRUE(normalOf(m, 3) == m.faceNormals[1]);
    EXPECT_FALSE(m.faceNormals[0] == m.faceNormals[1]);
    EXPECT_TRUE(m.texCoords.empty());
    expectConsistent(m);
}

TEST(ObjReader, PolygonFanOrder)
{
    Reader r;
    ASSERT_TRUE(r.read(std::string(SQUARE) + "v 2 2 2\nf 1 2 3 4 5 6\n"));
    EXPECT_EQ(r.model.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 3, 0, 3, 4, 0, 4, 5, 0}));
    expectConsistent(r.model);
}

TEST(ObjReader, FileNormalsAreNormalisedAndFaceNormalsStillKept)
{
    Reader r;
    ASSERT_TRUE(r.read(std::string(SQUARE) + "vn 0 0 2\nf 1//1 2//1 3//1\n"));
    ASSERT_EQ(r.model.normals.size(), 9u);
    for (std::size_t v = 0; v < 3; ++v)
        expectVector(normalOf(r.model, v), 0, 0, 1);
    EXPECT_EQ(r.model.faceNormals.size(), 1u);
}

TEST(ObjReader, TextureCoordinatesAreFlipped)
{
    Reader r;
    ASSERT_TRUE(r.read(std::string(SQUARE) + "vt 0.5 0.25\nvt 1 0\nf 1/1 2/2 3/1\n"));
    EXPECT_EQ(r.model.texCoords, (std::vector<float>{0.5f, 0.75f, 1.0f, 1.0f, 0.5f, 0.75f}));
    expectConsistent(r.model);
}

TEST(ObjReader, NegativeIndicesCountFromTheEndOfTheWholeFile)
{
    std::string text = "v 0 0 0\nf -3 -2 -1\n";
    for (int i = 2; i <= 100; ++i)
        text += "v " + std::to_string(i) + " 0 0\n";
    Reader r;
    ASSERT_TRUE(r.read(text));
    EXPECT_EQ(r.model.vertices, (std::vector<float>{98, 0, 0, 99, 0, 0, 100, 0, 0}));
}

TEST(ObjReader, VerticesAreSharedExactlyWhenTheirTextsAreIdentical)
{
    struct Case
    {
        const char* what;
        const char* faces;
        std::size_t vertexCount;
    };
    const Case cases[] = {
        {"shared across faces", "f 1 2 3\nf 3 2 4\n", 4},
        {"shared across groups", "g a\nf 1 2 3\ng b\nf 3 2 1\n", 3},
        {"same data, other text", "f 1/1/1 2/1/1 3/1/1\nf -3/1/1 2/1/1 3/1/1\n", 4},
        {"forms differ", "f 1 2 3\nf 1/1 2/1 3/1\n", 6},
        {"p//n and p/t are different", "f 1//1 2//1 3//1\nf 1/1 2/1 3/1\n", 6},
        {"plus sign", "f 1 2 3\nf +1 2 3\n", 4},
        {"leading zero", "f 1 2 3\nf 01 2 3\n", 4},
        {"trailing slash", "f 1/1 2/1 3/1\nf 1/1/ 2/1 3/1\n", 4},
        {"non-canonical texts shared", "f +1 2 3\nf +1 3 4\n", 4},
        {"same texture, other normal", "f 1/1/1 2/1/1 3/1/1\nf 1/1/2 2/1/1 3/1/1\n", 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Reader r;
        ASSERT_TRUE(r.read(std::string(SQUARE) + "vt 0 0\nvn 0 0 1\nvn 1 0 0\n" + c.faces));
        EXPECT_EQ(r.model.vertices.size() / 3, c.vertexCount);
        expectConsistent(r.model);
    }
}

// Vertices are numbered in order of first use by a face that makes triangles, whether a
// reference repeats within a line, was first met in a line that makes none, or recurs
// through a long polygon; and so on every split into chunks and any thread count.
TEST(ObjReader, VerticesAreNumberedInOrderOfFirstUseByAFace)
{
    struct Case
    {
        const char* what;
        std::string faces;
        std::vector<std::uint32_t> indices;
        std::size_t vertexCount;
    };
    std::string longFace = "f";
    std::vector<std::uint32_t> longFan;
    for (int k = 0; k < 200; ++k)
    {
        longFace += " " + std::to_string(5 - k % 5);
        if (k >= 2)
            longFan.insert(longFan.end(), {k == 2 ? 0u : std::uint32_t((k - 1) % 5),
                                           k == 2 ? 1u : std::uint32_t(k % 5),
                                           k == 2 ? 2u : 0u});
    }
    const Case cases[] = {
        {"repeated in a line", "f 1 2 1 3\n", {0, 1, 0, 0, 2, 0}, 3},
        {"first met in a short face", "f 4 5\nf 5 3 4\n", {0, 1, 2}, 3},
        {"first met after a comment", "f 2 3 4 # 1 5\nf 5 1 2\n", {0, 1, 2, 3, 4, 0}, 5},
        {"texts of one position", "f +1 1 01 +1\n", {0, 1, 2, 2, 0, 0}, 3},
        {"a long polygon", longFace + "\n", longFan, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Reader r;
        ASSERT_TRUE(r.read(std::string(SQUARE) + c.faces));
        EXPECT_EQ(r.model.indices, c.indices);
        EXPECT_EQ(r.model.vertices.size() / 3, c.vertexCount);
        expectSameReadWhateverTheSplit(r.folder.path() + "model.obj");
    }
}

TEST(ObjReader, AVertexKeepsTheNormalOfTheTriangleItWasCreatedIn)
{
    Reader r;
    // The second face reuses vertices 1 and 3 (texts "1", "3"), facing the other way.
    ASSERT_TRUE(r.read(std::string(SQUARE) + "f 1 2 3\nf 3 5 1\n"));
    ASSERT_EQ(r.model.vertices.size(), 12u);
    EXPECT_TRUE(normalOf(r.model, 0) == r.model.faceNormals[0]);
    EXPECT_TRUE(normalOf(r.model, 3) == r.model.faceNormals[1]);
}

// A chain of vertex sharing per position gives way to a hash table after a few entries;
// a position used with many texture coordinates must still give each its own vertex.
TEST(ObjReader, ManyVariantsOfOnePositionStayDistinct)
{
    std::string text = SQUARE;
    for (int i = 0; i < 40; ++i)
        text += "vt " + std::to_string(i) + " 0\n";
    for (int round = 0; round < 2; ++round)
        for (int i = 1; i <= 40; ++i)
            text += "f 1/" + std::to_string(i) + " 2/1 3/1\n";
    Reader r;
    ASSERT_TRUE(r.read(text));
    EXPECT_EQ(r.model.vertices.size() / 3, 42u);  // 1/1 .. 1/40, 2/1, 3/1
    EXPECT_EQ(r.model.indices.size(), 240u);
    EXPECT_EQ(r.model.indices[120], r.model.indices[0]);  // the second round reuses them
    EXPECT_EQ(r.model.indices[237], r.model.indices[117]);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(r.model.texCoords[2 * r.model.indices[3 * i]], float(i));
    expectConsistent(r.model);
}

// ---------------------------------------------------------------------------------------
// Line sorting

TEST(ObjReader, LinesAreSortedByTheirFirstCharacters)
{
    struct Case
    {
        const char* what;
        const char* text;
        std::size_t vertexCount;
        std::size_t triangleCount;
    };
    const Case cases[] = {
        {"comment and blank lines", "#f 1 2 3\n\n \nf 1 2 3\n", 3, 1},
        {"indented face still counts", "  f 1 2 3\n", 3, 1},
        {"indented position is ignored", " v 9 9 9\nf -3 -2 -1\n", 3, 1},
        {"vp and v-tab are ignored", "vp 1 2\nv\t9 9 9\nf -3 -2 -1\n", 3, 1},
        {"tab after f is not recognised", "f\t1 2 3\n", 0, 0},
        {"keyword is case-sensitive", "F 1 2 3\n", 0, 0},
        {"unknown keywords", "o thing\ns off\nl 1 2\nf 1 2 3\n", 3, 1},
        {"CR LF", "f 1 2 3\r\nf 1 3 4\r\n", 4, 2},
        {"no line feed at the end", "f 1 2 3", 3, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Reader r;
        ASSERT_TRUE(r.read(std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n") + c.text));
        EXPECT_EQ(r.model.vertices.size() / 3, c.vertexCount);
        EXPECT_EQ(r.model.indices.size(), 3 * c.triangleCount);
        expectConsistent(r.model);
    }
}

TEST(ObjReader, MissingFieldsAreZeroAndExtraFieldsIgnored)
{
    Reader r;
    ASSERT_TRUE(r.read("v 1\nv 1 2 3 4 5\nv 0x1p3 +2 1e1\nvt 0.5\nf 1/1 2/1 3/1\n"));
    EXPECT_EQ(r.model.vertices, (std::vector<float>{1, 0, 0, 1, 2, 3, 8, 2, 10}));
    EXPECT_EQ(r.model.texCoords[0], 0.5f);
    EXPECT_EQ(r.model.texCoords[1], 1.0f);
}

// A CR before the LF is dropped; any other CR stays in the line, where the number
// conversions ignore it but the reference text keeps it (so "3\r" is not "3").
TEST(ObjReader, LoneCarriageReturnStaysPartOfTheLine)
{
    Reader r;
    ASSERT_TRUE(r.read(std::string(SQUARE) + "v 7 8 9\rjunk\nf 1 2 -1\nf 1 2 3\nf 1 2 3\r"));
    EXPECT_EQ(r.model.vertices.size() / 3, 5u);  // 1, 2, -1, 3 and "3\r"
    EXPECT_EQ(r.model.vertices[8], 9.0f);        // z of "v 7 8 9\rjunk"
    EXPECT_EQ(r.model.vertices[12], 1.0f);       // "3\r" is position 3 all the same
    expectConsistent(r.model);
}

TEST(ObjReader, NulBytesNeitherCrashNorEndTheFile)
{
    using namespace std::string_literals;
    Reader r;
    ASSERT_TRUE(r.read(std::string(SQUARE) + "f 1 2 3\0junk\n\0\0\nv\0 1 1 1\nf 1 3 4\n"s));
    EXPECT_EQ(r.model.indices.size(), 6u);
    EXPECT_EQ(r.model.vertices.size() / 3, 5u);  // "3\0junk" is not "3"
    expectConsistent(r.model);
}

// The file is read in chunks of about a megabyte; lines cross chunk ends, and one line may
// be longer than a chunk.
TEST(ObjReader, LinesLongerThanAChunkAndAcrossChunks)
{
    std::string text = "# " + std::string(3 << 20, 'c') + "\n";
    text += SQUARE;
    std::string face = "f";
    for (int i = 0; i < 600000; ++i)
        face += (i % 2 == 0) ? " 1" : " 2";
    text += face + " 3\n";
    for (int i = 0; i < 100000; ++i)
        text += "f 1 2 3\n";
    Reader r;
    ASSERT_TRUE(r.read(text));
    EXPECT_EQ(r.model.indices.size(), 3u * (600001 - 2) + 300000u);
    EXPECT_EQ(r.model.vertices.size() / 3, 3u);
    expectConsistent(r.model);
}

// On several threads the file places each chunk by the line feeds in its last 4 KiB and reads
// the rest after: lines around that length, of every kind, end chunks of sizes around it.
TEST(ObjReader, ChunksPlacedByTheirLastBytesHoldTheSameLines)
{
    std::string text = "\xEF\xBB\xBFmtllib lib.mtl\n";
    for (int k = 0; k < 200; ++k)
        text += "v " + std::to_string(k % 17) + " " + std::to_string(k % 5) + " 0." +
                std::to_string(k) + "\n";
    for (std::size_t length = 100; length < 12000; length = length * 5 / 4 + 37)
    {
        // A polygon, a comment, a run of blanks inside a face and a group name, each of
        // about `length` bytes.
        std::string face = "f";
        for (int corner = 1; face.size() < length; corner = corner % 200 + 1)
            face += " " + std::to_string(corner);
        text += face + "\n";
        text += "#" + std::string(length, 'c') + "\n";
        text += "f 1" + std::string(length, ' ') + "3 2\n";
        text += "g " + std::string(length, 'n') + "\nusemtl red\nf 4 5 6\n";
    }
    text += "f 7 8 9";  // no line feed at the end
    Reader r;
    r.writeFile("lib.mtl", "newmtl red\n");
    ASSERT_TRUE(r.read(text));
    expectConsistent(r.model);
    expectSameReadWhateverTheSplit(r.folder.path() + "model.obj",
                                   {4095u, 4096u, 4097u, 5000u, 8192u, 12289u, 65536u});
}

// Placed chunks are the file's content, BOM left out, in order and whole; one whose bytes the
// file no longer has when they are read is a read error, not a chunk of stale bytes.
TEST(InputFile, PlacedChunksAreTheContentAndAShrunkFileFailsToRead)
{
    TempDir folder;
    std::string content;
    for (int k = 0; content.size() < 200000; ++k)
        content += "v " + std::to_string(k) + std::string(k % 97, ' ') + " 1 2\n";
    content += "f 1 2 3";
    const std::string path = folder.write("placed.obj", "\xEF\xBB\xBF" + content);
    InputFile file;
    ASSERT_TRUE(file.open(path));
    ASSERT_TRUE(file.readsInPlaces());
    file.setChunkSize(16384);
    std::vector<char> storage;
    std::string read;
    for (;;)
    {
        InputFile::PlacedChunk placed;
        ASSERT_TRUE(file.placeChunk(storage, placed));
        if (placed.size == 0)
            break;
        ASSERT_TRUE(file.readPlaced(placed, storage.data()));
        const std::string_view chunk(storage.data(), placed.size);
        EXPECT_LE(chunk.size(), 16384u);
        EXPECT_TRUE(chunk.back() == '\n' || read.size() + chunk.size() == content.size());
        read += chunk;
    }
    EXPECT_EQ(read, content);

    InputFile shrinking;
    ASSERT_TRUE(shrinking.open(path));
    shrinking.setChunkSize(16384);
    InputFile::PlacedChunk placed;
    ASSERT_TRUE(shrinking.placeChunk(storage, placed));
    ASSERT_GT(placed.unreadSize, 0u);
    ASSERT_EQ(::truncate(path.c_str(), 1000), 0);
    EXPECT_FALSE(shrinking.readPlaced(placed, storage.data()));
    EXPECT_EQ(shrinking.error(), EIO);
}

// Faces alternating with positions line by line: every face must come out once, and a
// reference past the last position, resolved once the whole file is read, must still name
// its own line.
TEST(ObjReader, FacesBetweenPositionsLineByLine)
{
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    for (int i = 0; i < 3000; ++i)
        text += "f 1 2 3\n# note\nv 0 0 " + std::to_string(i) + "\n";
    Reader r;
    ASSERT_TRUE(r.read(text));
    EXPECT_EQ(r.model.indices.size(), 3u * 3000u);
    EXPECT_EQ(r.model.fileName, "model.obj");
    // Line 3 + 3 * 3000 + 1 is the one after the last position.
    EXPECT_FALSE(r.read(text + "f 1 2 3004\n", "bad.obj"));
    EXPECT_EQ(r.model.errorMessage, "Face index out of range in bad.obj line 9004: 3004");
}

// Numbers are read a word at a time, and the bytes after the file's last line are left
// over from an earlier chunk: here digits of a long comment, which must not join the last
// number of a file that ends without a line feed.
TEST(ObjReader, LastNumberOfTheFileEndsAtTheFileEnd)
{
    const std::string digits = "#" + std::string(1500000, '7') + "\n";
    Reader r;
    ASSERT_TRUE(r.read(digits + "v 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3"));
    EXPECT_EQ(r.model.vertices, (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    ASSERT_TRUE(r.read(digits + "f 1 2 3\nv 1 0 0\nv 0 1 0\nv 0 0 1"));
    EXPECT_EQ(r.model.vertices, (std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    ASSERT_TRUE(r.read(digits + "v 1 0 0\nv 0 1 0\nv 0 0 1.5\nf 1 2 3 #"));
    EXPECT_EQ(r.model.vertices[8], 1.5f);
}

// ---------------------------------------------------------------------------------------
// Groups and materials

TEST(ObjReader, GroupsAndMaterialSelections)
{
    const std::string library = "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n";
    struct Case
    {
        const char* what;
        const char* elements;
        std::vector<std::string> groups;
    };
    const Case cases[] = {
        {"faces before any g", "f 1 2 3\nf 1 3 4\n", {"ObjModel_default_group::0+6"}},
        {"usemtl splits a group",
         "g cube\nusemtl red\nf 1 2 3\nusemtl blue\nf 1 3 4\n",
         {"cube:red:0+3", "blue:blue:3+3"}},
        {"material reaches back to the group's first faces",
         "g a\nf 1 2 3\nusemtl red\nf 1 3 4\n",
         {"a:red:0+6"}},
        {"material before g, assigned once",
         "usemtl red\ng a\nf 1 2 3\ng b\nf 1 3 4\n",
         {"a:red:0+3", "b::3+3"}},
        {"g after a split takes the splitting material",
         "g a\nusemtl red\nf 1 2 3\nusemtl blue\nf 1 3 4\ng c\nf 2 3 4\n",
         {"a:red:0+3", "blue:blue:3+3", "c:blue:6+3"}},
        {"same material again changes nothing",
         "g a\nusemtl red\nf 1 2 3\nusemtl red\nf 1 3 4\n",
         {"a:red:0+6"}},
        {"unknown material is ignored",
         "g a\nusemtl red\nf 1 2 3\nusemtl green\nf 1 3 4\n",
         {"a:red:0+6"}},
        {"material on the default group",
         "usemtl blue\nf 1 2 3\n",
         {"ObjModel_default_group:blue:0+3"}},
        {"empty groups vanish",
         "g a\ng b\nf 1 2 3\ng c\nusemtl red\nusemtl blue\ng d\n",
         {"b::0+3"}},
        {"lone g is a blank line, g and a space an empty name",
         "g\nf 1 2 3\ng \nf 1 3 4\n",
         {"ObjModel_default_group::0+3", "::3+3"}},
        {"only the first word names a group", "g left right\nf 1 2 3\n", {"left::0+3"}},
        {"group names repeat",
         "g a\nf 1 2 3\ng b\nf 1 3 4\ng a\nf 2 3 4\n",
         {"a::0+3", "b::3+3", "a::6+3"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Reader r;
        r.writeFile("model.mtl", library);
        ASSERT_TRUE(r.read(std::string(SQUARE) + "mtllib model.mtl\n" + c.elements));
        EXPECT_EQ(groupTexts(r.model), c.groups);
        EXPECT_EQ(r.model.materials.size(), 2u);
        expectConsistent(r.model);
    }
}

TEST(ObjReader, UsemtlBeforeMtllibSelectsNothing)
{
    Reader r;
    r.writeFile("m.mtl", "newmtl red\n");
    ASSERT_TRUE(r.read(std::string(SQUARE) + "usemtl red\nmtllib m.mtl\ng a\nf 1 2 3\n"));
    EXPECT_EQ(groupTexts(r.model), (std::vector<std::string>{"a::0+3"}));
}

TEST(ObjReader, MtllibSelectsNoMaterialAfterwards)
{
    Reader r;
    r.writeFile("m.mtl", "newmtl red\n");
    ASSERT_TRUE(r.read(std::string(SQUARE) + "mtllib m.mtl\ng a\nf 1 2 3\n"));
    EXPECT_EQ(groupTexts(r.model), (std::vector<std::string>{"a::0+3"}));
    EXPECT_EQ(r.model.mtlFileName, "m.mtl");
}

TEST(ObjReader, MaterialsOfALaterLibraryCanBeSelected)
{
    Reader r;
    r.writeFile("a.mtl", "newmtl red\n");
    r.writeFile("b.mtl", "newmtl blue\nnewmtl red\n");
    ASSERT_TRUE(r.read(std::string(SQUARE) + "mtllib a.mtl\ng a\nusemtl blue\nf 1 2 3\n"
                                             "mtllib b.mtl\ng b\nusemtl blue\nf 1 2 3\n"
                                             "g c\nusemtl red\nf 1 2 3\n"));
    EXPECT_EQ(groupTexts(r.model), (std::vector<std::string>{"a::0+3", "b:blue:3+3", "c:red:6+3"}));
    EXPECT_EQ(r.model.findMaterial("red"), 0);
}

TEST(ObjReader, MissingLibraryStillReadsAndLeavesItsMessage)
{
    Reader r;
    ASSERT_TRUE(r.read(std::string(SQUARE) + "mtllib gone.mtl\nusemtl red\nf 1 2 3\n"));
    EXPECT_EQ(r.model.errorMessage,
              "Failed to open a MTL file to read: " + r.folder.path() + "gone.mtl");
    EXPECT_EQ(groupTexts(r.model), (std::vector<std::string>{"ObjModel_default_group::0+3"}));
    EXPECT_TRUE(r.model.materials.empty());

    // A library named again is not looked for again, yet its message is the last one.
    r.writeFile("here.mtl", "newmtl red\n");
    for (const std::vector<std::string>& names : {std::vector<std::string>{"gone", "lost", "gone"},
                                                  {"gone", "here"},
                                                  {"here", "gone", "here"}})
    {
        std::string text(SQUARE);
        for (const std::string& name : names)
            text += "mtllib " + name + ".mtl\n";
        ASSERT_TRUE(r.read(text)) << text;
        EXPECT_EQ(r.model.errorMessage,
                  "Failed to open a MTL file to read: " + r.folder.path() + "gone.mtl")
            << text;
    }
}

TEST(ObjReader, SeveralLibrariesAddUpAndARereadStartsAfresh)
{
    Reader r;
    r.writeFile("a.mtl", "newmtl red\nNs 1\n");
    r.writeFile("b.mtl", "newmtl red\nNs 2\nnewmtl blue\n");
    ASSERT_TRUE(r.read(std::string(SQUARE) + "mtllib a.mtl\nmtllib b.mtl\nusemtl red\nf 1 2 3\n"));
    ASSERT_EQ(r.model.materials.size(), 3u);
    EXPECT_EQ(r.model.mtlFileName, "b.mtl");
    EXPECT_EQ(r.model.getMaterial(0).shininess, 1.0f);  // the first "red" wins

    ASSERT_TRUE(r.read(std::string(SQUARE) + "f 1 2 3\n", "other.obj"));
    EXPECT_TRUE(r.model.materials.empty());
    EXPECT_EQ(r.model.mtlFileName, "");
    EXPECT_EQ(r.model.fileName, "other.obj");
}

TEST(ObjReader, LibraryPathsAreEveryLibraryNamedOnceFoundOrNot)
{
    Reader r;
    r.writeFile("a.mtl", "newmtl red\n");
    r.writeFile("b.mtl", "newmtl blue\n");
    // A folder in the name is dropped; a missing library is still named.
    ASSERT_TRUE(
        r.read(std::string(SQUARE) +
               "mtllib a.mtl\nmtllib sub/b.mtl\nmtllib  a.mtl \nmtllib none.mtl\nf 1 2 3\n"));
    const std::string dir = r.model.directory;
    EXPECT_EQ(r.model.mtlLibraryPaths,
              (std::vector<std::string>{dir + "a.mtl", dir + "b.mtl", dir + "none.mtl"}));

    ASSERT_TRUE(r.read(std::string(SQUARE) + "f 1 2 3\n", "other.obj"));
    EXPECT_TRUE(r.model.mtlLibraryPaths.empty());
}

// ---------------------------------------------------------------------------------------
// Faulty face references: rejected with a message, or repaired

TEST(ObjReader, RejectsFaceReferencesThatNameNoEntry)
{
    // Five lines of lists, so that every face stands on line 6.
    const std::string positionsOnly = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 1 1 1\n";
    const std::string withNormal = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvn 0 0 1\n";
    struct Case
    {
        const char* what;
        const std::string& lists;
        const char* face;
        const char* message;
    };
    const Case cases[] = {
        {"index 0", withNormal, "f 0 1 2", "Face index out of range in bad.obj line 6: 0"},
        {"beyond the positions", withNormal, "f 1 2 9",
         "Face index out of range in bad.obj line 6: 9"},
        {"negative beyond", withNormal, "f -1 -2 -6",
         "Face index out of range in bad.obj line 6: -6"},
        {"texture list empty", positionsOnly, "f 1/1 2/1 3/1",
         "Face index out of range in bad.obj line 6: 1/1"},
        {"normal list empty", positionsOnly, "f 1//1 2//1 3//1",
         "Face index out of range in bad.obj line 6: 1//1"},
        {"normal 0", withNormal, "f 1//0 2//1 3//1",
         "Face index out of range in bad.obj line 6: 1//0"},
        {"beyond int", withNormal, "f 1 2 2147483648",
         "Face index out of range in bad.obj line 6: 2147483648"},
        {"below int", withNormal, "f 1 2 -2147483649",
         "Face index out of range in bad.obj line 6: -2147483649"},
        {"normal index beyond int", withNormal, "f 1//99999999999 2 3",
         "Face index out of range in bad.obj line 6: 1//99999999999"},
        {"four fields", withNormal, "f 1/1/1/1 2 3",
         "Invalid face reference in bad.obj line 6: 1/1/1/1"},
        {"field not a number", withNormal, "f 1//x 2 3",
         "Invalid face reference in bad.obj line 6: 1//x"},
        {"in the fourth reference", withNormal, "f 1 2 3 7",
         "Face index out of range in bad.obj line 6: 7"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Reader r;
        EXPECT_FALSE(r.read(c.lists + c.face + "\n", "bad.obj"));
        EXPECT_EQ(r.model.errorMessage, c.message);
    }
}

TEST(ObjReader, LongOffendingTextIsCutInTheMessage)
{
    Reader r;
    const std::string reference = "1/" + std::string(500, '7');
    EXPECT_FALSE(r.read(std::string(SQUARE) + "f " + reference + " 2 3\n", "long.obj"));
    EXPECT_EQ(r.model.errorMessage,
              "Face index out of range in long.obj line 6: " + reference.substr(0, 80) + "...");
}

TEST(ObjReader, AFailedReadLeavesThePreviousModelExactlyAsItWas)
{
    Reader r;
    r.writeFile("m.mtl", "newmtl red\nKd 1 0 0\n");
    ASSERT_TRUE(r.read(std::string(SQUARE) + "vt 0 1\nmtllib m.mtl\ng a\nusemtl red\n"
                                             "f 1/1 2/1 3/1 4/1\n"));
    r.model.buildInterleavedVertices();
    const ModelSnapshot before(r.model);
    const std::vector<float> drawArray = r.model.interleavedVertices;

    // The fault is found after a library was read, groups made and vertices created.
    r.writeFile("n.mtl", "newmtl green\n");
    EXPECT_FALSE(r.read(std::string(SQUARE) + "mtllib n.mtl\ng b\nusemtl green\nf 1 2 3\n"
                                              "f 1 2 99\n",
                        "bad.obj"));
    EXPECT_EQ(r.model.errorMessage, "Face index out of range in bad.obj line 10: 99");
    before.expectSame(r.model);
    EXPECT_EQ(r.model.interleavedVertices, drawArray);
    EXPECT_EQ(r.model.fileName, "bad.obj");  // the path strings describe the new file
    EXPECT_EQ(r.model.mtlFileName, "");
}

TEST(ObjReader, InlineCommentEndsTheFace)
{
    struct Case
    {
        const char* what;
        const char* face;
        std::vector<std::uint32_t> indices;
    };
    const Case cases[] = {
        {"comment after the references", "f 1 2 3 # a note", {0, 1, 2}},
        {"comment after a quad", "f 1 2 3 4 #note 5 6", {0, 1, 2, 2, 3, 0}},
        {"any text that is no number", "f 1 2 3 x 4", {0, 1, 2}},
        {"a reference of slashes only", "f 1 2 3 // 4", {0, 1, 2}},
        {"comment leaves too few references", "f 1 2 # 3", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Reader r;
        ASSERT_TRUE(r.read(std::string(SQUARE) + c.face + "\n"));
        EXPECT_EQ(r.model.indices, c.indices);
        expectConsistent(r.model);
    }
}

TEST(ObjReader, FacesWithFewerThanThreeReferencesAreSkipped)
{
    Reader r;
    r.writeFile("m.mtl", "newmtl red\n");
    // Had "f 1 2" made the default group, the material would be taken before "g a".
    ASSERT_TRUE(r.read(std::string(SQUARE) + "mtllib m.mtl\nusemtl red\nf\nf 1\nf 1 2\n"
                                             "g a\nf 1 2 3\nf 4 4\n"));
    EXPECT_EQ(groupTexts(r.model), (std::vector<std::string>{"a:red:0+3"}));
    EXPECT_EQ(r.model.vertices.size(), 9u);
    expectConsistent(r.model);
}

TEST(ObjReader, MixedFormsKeepOneNormalAndOneTextureCoordinatePerVertex)
{
    struct Case
    {
        const char* what;
        const char* faces;
    };
    const Case cases[] = {
        {"normals and none in one face", "f 1//1 2 3//1\n"},
        {"none, then normals, in a fan", "f 1 2 3 4//1 5//1\n"},
        {"texture coordinates after vertices without", "f 1 2 3\nf 1/1 4/1 5/1\n"},
        {"texture coordinates then none", "f 1/1/1 2/1/1 3/1/1\nf 1//1 4//1 5\n"},
        {"all four forms", "f 1 2/1 3//1 4/1/1\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Reader r;
        ASSERT_TRUE(r.read(std::string(SQUARE) + "vt 0.25 0.5\nvn 0 0 3\n" + c.faces));
        expectConsistent(r.model);
        const ObjModel& m = r.model;
        for (std::size_t v = 0; v < m.vertices.size() / 3; ++v)
            EXPECT_NEAR(normalOf(m, v).length(), 1.0f, 1e-6f) << v;
    }
}

TEST(ObjReader, VerticesWithoutTextureCoordinatesGetZeroWhenOthersHaveOne)
{
    Reader r;
    ASSERT_TRUE(r.read(std::string(SQUARE) + "vt 0.25 0.5\nf 1 2 3\nf 1/1 2/1 4/1\nf 5 2 3\n"));
    // Vertices 1, 2, 3 (none), 1/1, 2/1, 4/1, 5: texture (0, 0) stored flipped as (0, 1).
    EXPECT_EQ(r.model.texCoords,
              (std::vector<float>{0, 1, 0, 1, 0, 1, 0.25f, 0.5f, 0.25f, 0.5f, 0.25f, 0.5f, 0, 1}));
}

TEST(ObjReader, ZeroLengthFileNormalGivesWayToTheFaceNormal)
{
    Reader r;
    ASSERT_TRUE(r.read(std::string(SQUARE) + "vn 0 0 0\nvn 0 0 5\nvn 1e-30 0 0\nvn nan 0 0\n"
                                             "f 1//1 2//2 3//3\nf 3//4 4//2 1//1\n"));
    const ObjModel& m = r.model;
    expectVector(normalOf(m, 0), 0, 0, 1);  // the face normal of the first triangle
    expectVector(normalOf(m, 1), 0, 0, 1);  // from the file
    expectVector(normalOf(m, 2), 1, 0,
                 0);  // 1e-30 squared is zero in float, yet it has a direction
    EXPECT_TRUE(normalOf(m, 3) == m.faceNormals[1]);
    for (float value : m.normals)
        EXPECT_FALSE(std::isnan(value));
    expectConsistent(m);
}

// Normals whose squared length is no normal float still have a direction; every other
// "vn" is normalised exactly as Vector3 does it.
TEST(ObjReader, FileNormalsOfExtremeLengthAreUnitVectors)
{
    struct Case
    {
        const char* line;
        float x, y, z;
    };
    const float third = 1.0f / std::sqrt(3.0f);
    const Case cases[] = {
        {"vn 1e30 1e30 1e30", third, third, third},
        {"vn 1e-30 1e-30 1e-30", third, third, third},
        {"vn -3e38 0 0", -1, 0, 0},
        {"vn 0 1e-45 0", 0, 1, 0},  // the smallest denormal
        {"vn 0 0 1e-20", 0, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        Reader r;
        ASSERT_TRUE(r.read(std::string(SQUARE) + c.line + "\nf 1//1 2//1 3//1\n"));
        const Vector3 n = normalOf(r.model, 0);
        EXPECT_NEAR(n.x, c.x, 1e-6f);
        EXPECT_NEAR(n.y, c.y, 1e-6f);
        EXPECT_NEAR(n.z, c.z, 1e-6f);
        EXPECT_NEAR(n.length(), 1.0f, 1e-6f);
    }

    // Ordinary ones, bit for bit as before; an infinite one has no direction: missing.
    Reader r;
    ASSERT_TRUE(r.read(std::string(SQUARE) +
                       "vn 0.3 -0.7 2.5\nvn 1e-10 3e-10 0\nvn 1e18 0 -1e18\nvn inf 0 0\n"
                       "f 1//1 2//2 3//3\nf 1//4 3//4 4//4\n"));
    const float written[3][3] = {{0.3f, -0.7f, 2.5f}, {1e-10f, 3e-10f, 0}, {1e18f, 0, -1e18f}};
    for (int k = 0; k < 3; ++k)
    {
        Vector3 expected(written[k][0], written[k][1], written[k][2]);
        expected.normalize();
        EXPECT_TRUE(normalOf(r.model, k) == expected) << k;
    }
    EXPECT_TRUE(normalOf(r.model, 3) == r.model.faceNormals[1]);
}

// A zero-area triangle has no normal to give: the vertices created in it take the normal of
// the first later triangle that uses them and has one, else (0, 0, 1). The triangle's own
// face normal stays as computed.
TEST(ObjReader, VerticesCreatedInAZeroAreaTriangle)
{
    Reader r;
    // Triangle 0 is degenerate (1, 2 and a copy of 1), creating vertices 1, 2 and 1 again
    // under another text; triangle 1 lies in z = 0 facing -z, triangle 2 faces +z; vertex
    // "6" is used by the degenerate triangle 3 only.
    ASSERT_TRUE(r.read(std::string(SQUARE) + "v 0 0 0\n"
                                             "f 1 2 6\n"
                                             "f 1 4 3\n"
                                             "f 2 3 6\n"
                                             "v 5 5 5\nf 7 7 7\n"));
    const ObjModel& m = r.model;
    ASSERT_EQ(m.faceNormals.size(), 4u);
    EXPECT_TRUE(std::isnan(m.faceNormals[0].x));
    EXPECT_TRUE(std::isnan(m.faceNormals[3].x));
    expectVector(normalOf(m, 0), 0, 0, -1);  // "1": first used again by triangle 1
    expectVector(normalOf(m, 1), 0, 0, 1);   // "2": by triangle 2
    expectVector(normalOf(m, 2), 0, 0, 1);   // "6": by triangle 2
    expectVector(normalOf(m, 5), 0, 0, 1);   // "7": never by a triangle with a normal
    for (float value : m.normals)
        EXPECT_TRUE(std::isfinite(value));
    expectConsistent(m);

    // Across the reader's batches of lines: the later triangle is far away in the file.
    std::string far = std::string(SQUARE) + "f 1 2 1\n";
    for (int k = 0; k < 200000; ++k)
        far += "f 3 4 5\n";
    far += "f 2 3 4\n";
    ASSERT_TRUE(r.read(far));
    expectVector(normalOf(r.model, 1), 0, 0, 1);
    expectVector(normalOf(r.model, 0), 0, 0, 1);  // never used again: the fallback
}

// Repeating a library, or naming it by another path, reads it once per read; the lookups
// found the first material of a name anyway, so only the duplicates are gone.
TEST(ObjReader, EachLibraryIsReadOncePerRead)
{
    Reader r;
    r.writeFile("lib.mtl", "newmtl red\nnewmtl blue\n");
    r.writeFile("b.mtl", "newmtl green\n");
    symlink("lib.mtl", (r.folder.path() + "alias.mtl").c_str());
    std::string text = std::string(SQUARE) + "mtllib lib.mtl\nmtllib b.mtl\n";
    for (int k = 0; k < 1000; ++k)
        text += "mtllib lib.mtl\nmtllib sub/lib.mtl\nmtllib alias.mtl\n";
    text += "usemtl blue\nf 1 2 3\n";
    ASSERT_TRUE(r.read(text));
    ASSERT_EQ(r.model.materials.size(), 3u);
    EXPECT_EQ(r.model.materials[2].name, "green");
    EXPECT_EQ(r.model.groups[0].materialName, "blue");
    EXPECT_EQ(r.model.mtlFileName, "alias.mtl");
    EXPECT_EQ(r.model.errorMessage, "No Error.");

    // A file that names itself as its library is read as one once.
    ASSERT_TRUE(r.read("newmtl self\nmtllib self.obj\nmtllib self.obj\n", "self.obj"));
    EXPECT_EQ(r.model.materials.size(), 1u);

    // Each read starts afresh, and readMtl called on its own reads what it is given.
    ASSERT_TRUE(r.read(text));
    EXPECT_EQ(r.model.materials.size(), 3u);
    EXPECT_TRUE(r.model.readMtl("lib.mtl"));
    EXPECT_EQ(r.model.materials.size(), 5u);
}

// A byte-order mark is not part of the first keyword, in the OBJ file nor in a library.
TEST(ObjReader, ByteOrderMarksAreSkipped)
{
    const std::string mark = "\xEF\xBB\xBF";
    Reader r;
    r.writeFile("lib.mtl", mark + "newmtl red\nKd 1 0 0\n");
    ASSERT_TRUE(r.read(mark + "mtllib lib.mtl\n" + SQUARE + "usemtl red\nf 1 2 3\n"));
    ASSERT_EQ(r.model.materials.size(), 1u);
    EXPECT_EQ(r.model.materials[0].name, "red");
    EXPECT_EQ(r.model.groups[0].materialName, "red");
    ASSERT_TRUE(r.read(mark + SQUARE + "f 1 2 3\n"));
    EXPECT_EQ(r.model.vertices[0], 0.0f);
    EXPECT_EQ(r.model.indices.size(), 3u);
    // Only at the very start, and only the whole mark: elsewhere the bytes stay as they are.
    ASSERT_TRUE(r.read(mark + mark + SQUARE + "f 1 2 3\n"));
    EXPECT_EQ(r.model.indices.size(), 3u);  // the second mark starts an unknown keyword
    ASSERT_TRUE(r.read("\xEF\xBB" + std::string(SQUARE) + "f 1 2 3\n"));
    EXPECT_EQ(r.model.vertices.size(), 9u);  // the first "v" line is lost, the rest reads
    EXPECT_EQ(r.model.vertices[0], 1.0f);
}

// A library name holding a NUL byte names no file: the system would open the part before it.
TEST(ObjReader, LibraryNameWithANulByteOpensNothing)
{
    Reader r;
    r.writeFile("lib.mtl", "newmtl red\n");
    ASSERT_TRUE(r.read(std::string(SQUARE) + "mtllib lib.mtl" + std::string(1, '\0') +
                       "evil\nusemtl red\nf 1 2 3\n"));
    EXPECT_TRUE(r.model.materials.empty());
    EXPECT_EQ(r.model.errorMessage, "Failed to open a MTL file to read: " + r.folder.path() +
                                        "lib.mtl" + std::string(1, '\0') + "evil");
}

// Lines the reader does not use are skipped without being held whole, and the lines after
// them keep their numbers; long leading blanks mean what one blank means.
TEST(ObjReader, LongUnusedLinesAreSkippedAndLinesKeepTheirNumbers)
{
    const std::size_t size = std::size_t(5) << 20;  // several buffers
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    struct Case
    {
        const char* what;
        std::string line;
        std::size_t triangles;
    };
    const Case cases[] = {
        {"NUL bytes", std::string(size, '\0'), 1},
        {"carriage returns", std::string(size, '\r'), 1},
        {"a comment", "#" + std::string(size, 'x'), 1},
        {"an unknown keyword", "o" + std::string(size, ' ') + "x", 1},
        {"a face of blanks", "f" + std::string(size, ' '), 1},
        {"blanks before a face", std::string(size, ' ') + "f 1 3 2", 2},
        {"blanks before a position", std::string(size, ' ') + "v 9 9 9", 1},  // indented: no "v"
        {"a long group name", "g " + std::string(size, 'n'), 1},
        // Runs of blanks inside the lines read mean one blank, and are cut before they fill
        // memory; an "mtllib" line is held whole, its name being the rest of the line.
        {"blanks inside a face", "f 1" + std::string(size, ' ') + "3 2", 2},
        {"blanks inside a position", "v 5" + std::string(size, ' ') + "5 5", 1},
        {"blanks inside a group line", "g" + std::string(size, ' ') + "name", 1},
        {"blanks inside a library line", "mtllib" + std::string(size, ' ') + "none.mtl", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Reader r;
        ASSERT_TRUE(r.read(triangle + c.line + "\n" + triangle));
        EXPECT_EQ(r.model.indices.size() / 3, c.triangles + 1);
        EXPECT_EQ(r.model.vertices.size(), 9u);
        expectConsistent(r.model);
        expectSameReadWhateverTheSplit(r.folder.path() + "model.obj", {4093u, 65536u});
        EXPECT_FALSE(r.read(c.line + "\n" + triangle + "f 1 2 9\n", "bad.obj"));
        EXPECT_EQ(r.model.errorMessage, "Face index out of range in bad.obj line 6: 9");
        // Without a line feed after it, the long line ends the file.
        ASSERT_TRUE(r.read(triangle + c.line));
        EXPECT_EQ(r.model.vertices.size(), 9u);
    }
}

// The number conversions do not follow the program's locale: under one that writes a
// decimal comma, hexadecimal and out-of-range forms still read as in the "C" locale.
TEST(ObjReader, NumbersDoNotDependOnTheLocale)
{
    TempDir locales;
    const std::string command =
        "localedef -i de_DE -f UTF-8 " + locales.path() + "de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "cannot build a locale with a decimal comma here";
    const char* const previousPath = std::getenv("LOCPATH");
    const std::string savedPath = previousPath != nullptr ? previousPath : "";
    setenv("LOCPATH", locales.path().c_str(), 1);
    const std::string savedLocale = std::setlocale(LC_ALL, nullptr);
    const bool commaLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr &&
                             std::localeconv()->decimal_point[0] == ',';

    Reader r;
    const bool read = r.read("v 1.5e-400 0x1.8p1 1.5\nv 1e40 -0x1p-2 0.25e1\nv 0 1 0\nf 1 2 3\n");

    std::setlocale(LC_ALL, savedLocale.c_str());
    if (previousPath != nullptr)
        setenv("LOCPATH", savedPath.c_str(), 1);
    else
        unsetenv("LOCPATH");
    if (!commaLocale)
        GTEST_SKIP() << "the locale built has no decimal comma";
    ASSERT_TRUE(read);
    EXPECT_EQ(r.model.vertices,
              (std::vector<float>{0.0f, 3.0f, 1.5f, INFINITY, -0.25f, 2.5f, 0, 1, 0}));
}

// ---------------------------------------------------------------------------------------
// Threads and chunks: the same model whatever the split

namespace
{

// A file of every kind of line the dialect has, in a random order that keeps its faces
// valid against the whole file's lists: the three forms of references, counted from the
// front and from the end, spelled canonically or not, faces before the entries they name,
// polygons, slivers, short faces, inline comments, groups, materials and libraries, CR LF
// and lone CR, blank and unknown lines.
std::string mixedFile(unsigned seed, std::size_t lines)
{
    unsigned state = seed * 2654435761u + 1u;
    const auto next = [&](unsigned range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    const std::size_t positions = lines / 4 + 3, texCoords = lines / 8 + 1, normals = lines / 8 + 1;
    std::vector<std::string> body;
    for (std::size_t k = 0; k < positions; ++k)
        body.push_back("v " + std::to_string(next(100) * 0.25f) + " " +
                       std::to_string(next(7) == 0 ? 0.0f : next(50) * 0.5f) + " " +
                       std::to_string(next(3)) + (next(9) == 0 ? " 1.0" : ""));
    for (std::size_t k = 0; k < texCoords; ++k)
        body.push_back("vt 0." + std::to_string(next(1000)) + " " + std::to_string(next(2)));
    for (std::size_t k = 0; k < normals; ++k)
        body.push_back(next(10) == 0 ? "vn 0 0 0" : "vn 1e30 " + std::to_string(next(5)) + " 2");
    const auto index = [&](std::size_t count) {
        const int k = static_cast<int>(next(static_cast<unsigned>(count))) + 1;
        switch (next(8))
        {
        case 0:
            return std::to_string(k - static_cast<int>(count) - 1);  // from the end
        case 1:
            return "+" + std::to_string(k);
        case 2:
            return "0" + std::to_string(k);
        default:
            return std::to_string(k);
        }
    };
    const char* const extras[] = {"g part",
                                  "g",
                                  "usemtl red",
                                  "usemtl blue",
                                  "usemtl none",
                                  "mtllib lib.mtl",
                                  "mtllib other.mtl",
                                  "# comment",
                                  "",
                                  "o object",
                                  "s 1",
                                  "  f 1 2 3",
                                  "f\t1 2 3",
                                  "v\t1 2 3",
                                  "vp 1 2",
                                  "g with\rcarriage return"};
    for (std::size_t k = 0; k < lines; ++k)
    {
        if (next(5) == 0)
        {
            body.push_back(extras[next(sizeof extras / sizeof extras[0])]);
            continue;
        }
        const unsigned form = next(4);
        const std::size_t corners = next(6) == 0 ? 2 + next(6) : 3;
        std::string face = "f";
        for (std::size_t c = 0; c < corners; ++c)
        {
            std::string reference = index(positions);
            if (form == 1 || form == 3)
                reference += "/" + index(texCoords);
            if (form == 2)
                reference += "/";
            if (form >= 2)
                reference += "/" + index(normals);
            face += " " + (next(20) == 0 ? std::string("1") : reference);  // slivers too
        }
        if (next(15) == 0)
            face += " # the end";
        body.push_back(face);
    }
    // Shuffled, so that faces come before positions too.
    for (std::size_t k = body.size(); k > 1; --k)
        std::swap(body[k - 1], body[next(static_cast<unsigned>(k))]);
    std::string text;
    for (const std::string& line : body)
        text += line + (next(10) == 0 ? "\r\n" : "\n");
    return text;
}

}  // namespace

// A file laid out as exporters write one, in sections of lists and then faces that name
// only entries above them, so that most chunks are merged with their triangles and new
// vertices written on the parsing threads. What a chunk's vertices get depends on what came
// before: texture coordinates start in the second section, colours in the fourth, faces
// come before the first group; some sections hold what only the calling thread merges (a
// face of two corners, references from the end or ahead of the lists).
std::string exportersFile(unsigned seed, std::size_t sections)
{
    std::uint32_t state = seed;
    const auto next = [&](unsigned range) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % range;
    };
    std::string text = "mtllib lib.mtl\n";
    std::size_t positions = 0, texCoords = 0, normals = 0;
    for (std::size_t section = 0; section < sections; ++section)
    {
        for (unsigned k = 0; k < 20 + next(40); ++k, ++positions)
        {
            text += "v " + std::to_string(next(100) * 0.25f) + " " + std::to_string(next(9)) +
                    " " + std::to_string(next(3) * 0.5f);
            if (section >= 3 && next(3) != 0)
                text += " 0." + std::to_string(next(10)) + " 1 0";
            text += "\n";
        }
        for (unsigned k = 0; section >= 1 && k < 5 + next(20); ++k, ++texCoords)
            text += "vt 0." + std::to_string(next(1000)) + " " + std::to_string(next(2)) + "\n";
        for (unsigned k = 0; k < 5 + next(10); ++k, ++normals)
            text += next(8) == 0 ? "vn 0 0 0\n" : "vn 0 " + std::to_string(next(5)) + " 1\n";
        if (section > 0)
            text += next(2) == 0 ? "g part" + std::to_string(section) + "\n" : "g\n";
        const char* const materials[] = {"usemtl red\n", "usemtl blue\n", "usemtl none\n", ""};
        text += materials[next(4)];
        const bool unusual = next(4) == 0;
        for (unsigned face = 0; face < 30 + next(60); ++face)
        {
            const std::size_t corners = next(8) == 0 ? 4 + next(5) : 3;
            const unsigned form = texCoords == 0 ? 2 * next(2) : next(4);
            text += "f";
            for (std::size_t c = 0; c < corners; ++c)
            {
                // Nearby positions, so that faces share vertices within a chunk and across.
                const std::size_t p = positions - next(static_cast<unsigned>(std::min<std::size_t>(positions, 30)));
                std::string reference = next(30) == 0 ? "0" + std::to_string(p) : std::to_string(p);
                if (form == 1 || form == 3)
                    reference += "/" + std::to_string(1 + next(static_cast<unsigned>(texCoords)));
                if (form == 2)
                    reference += "/";
                if (form >= 2)
                    reference += "/" + std::to_string(1 + next(static_cast<unsigned>(normals)));
                if (unusual && next(40) == 0)
                    reference = next(2) == 0 || section + 1 == sections
                                    ? "-1"
                                    : std::to_string(positions + 1);  // in the next section
                text += " " + reference;
            }
            text += "\n";
            if (unusual && next(50) == 0)
                text += "f 1 2\n";
        }
    }
    return text;
}

TEST(ObjReader, OneThreadOrManyGiveTheSameModel)
{
    Reader r;
    r.writeFile("lib.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\n");
    for (unsigned seed = 1; seed <= 6; ++seed)
    {
        const std::string text = mixedFile(seed, 300 * seed);
        expectSameReadWhateverTheSplit(r.folder.write("mixed.obj", text));
        ASSERT_TRUE(r.read(text));
        expectConsistent(r.model);
    }
    for (unsigned seed = 1; seed <= 4; ++seed)
    {
        const std::string text = exportersFile(seed, 8 * seed);
        expectSameReadWhateverTheSplit(r.folder.write("exported.obj", text),
                                       {16u, 61u, 1000u, 4096u});
        ASSERT_TRUE(r.read(text));
        expectConsistent(r.model);
    }
    for (const char* fixture : {"exported_cube.obj", "exported_polygons.obj"})
        expectSameReadWhateverTheSplit(std::string(FIXTURE_DIR) + "/" + fixture);

    // Runs of blanks of every length before and inside the lines read, so that small
    // chunks end at every place in them, at a keyword's first letters too; one kind of line
    // per file, since a line that grows the buffer would keep the others from filling it.
    const char* const kinds[] = {"{}f{} 1 {}3 2", "f{} 1 2 {}4", "{}g{} part", "{}usemtl{} red",
                                 "v{} 1 2 3", "{}vn 0 0 1", "mtllib{} lib.mtl", "{}#{}", "{}x{}",
                                 // A dropped line whose line feed starts the next read: the
                                 // lines read with it stay.
                                 "#{}\nf 1 2 4", "x{}\nf 1 3 2"};
    for (const char* kind : kinds)
    {
        std::string text = "mtllib lib.mtl\n" + std::string(SQUARE) + "f 1 2 3\n";
        for (std::size_t k = 0; k < 40; ++k)
        {
            std::string line = kind;
            for (std::size_t at = line.find("{}"); at != std::string::npos; at = line.find("{}"))
                line.replace(at, 2, std::string(k, ' '));
            text += line + "\n";
        }
        SCOPED_TRACE(kind);
        ASSERT_TRUE(r.read(text));
        expectSameReadWhateverTheSplit(r.folder.path() + "model.obj");
    }
}

// A rejected file gives the same first fault and line whatever the split: a reference that
// names no entry of the whole file comes before a later malformed one, even though it is
// known only at the end.
// Vertices without a normal of their own take the first triangle with a direction that uses
// them; on a large model the triangles are looked through in parts on several threads. The
// fan of flat strips has zero-area triangles that a vertex is first used in, vertices whose
// first triangle with a direction lies parts later, vertices no triangle gives a direction
// (0, 0, 1), and some with a normal, usable or not, of their own.
TEST(ObjReader, OneThreadOrManyCompleteTheSameNormalsAndBoxOnALargeModel)
{
    std::string text = "vn 0 0 1\nvn 0 0 0\n";
    constexpr int STRIPS = 400, SEGMENTS = 100;
    for (int strip = 0; strip < STRIPS; ++strip)
        for (int k = 0; k <= SEGMENTS; ++k)
        {
            // Every seventh strip is flat: its triangles have no direction.
            const int height = strip % 7 == 3 ? 0 : 1;
            // The box, found in parts too, keeps the first of -0 and 0 and leaves NaN out.
            const std::string x = k == 0 && strip % 2 == 0 ? "-0" : std::to_string(k);
            text += "v " + x + " " + std::to_string(strip * 2) + (strip == 200 ? " nan\n" : " 0\n");
            text += "v " + std::to_string(k) + " " + std::to_string(strip * 2 + height) + " " +
                    std::to_string(k % 3) + "\n";
        }
    const auto vertex = [](int strip, int k, int side) {
        return std::to_string(1 + 2 * (strip * (SEGMENTS + 1) + k) + side);
    };
    for (int strip = 0; strip < STRIPS; ++strip)
    {
        for (int k = 0; k < SEGMENTS; ++k)
        {
            const std::string normal = k % 11 == 0 ? "//1" : k % 13 == 0 ? "//2" : "";
            text += "f " + vertex(strip, k, 0) + normal + " " + vertex(strip, k + 1, 0) + normal +
                    " " + vertex(strip, k, 1) + "\n";
            text += "f " + vertex(strip, k + 1, 0) + " " + vertex(strip, k + 1, 1) + " " +
                    vertex(strip, k, 1) + "\n";
        }
        // A flat strip's vertices are used again, with a direction, much later in the file.
        if (strip % 7 == 3 && strip % 2 == 1)
            text += "f " + vertex(strip, 5, 0) + " " + vertex(STRIPS - 1, 5, 0) + " " +
                    vertex(STRIPS - 2, 9, 1) + "\n";
    }
    Reader r;
    ASSERT_TRUE(r.read(text));
    ASSERT_GT(r.model.indices.size() / 3, std::size_t(1) << 16);
    ASSERT_GT(r.model.vertices.size() / 3, std::size_t(1) << 16);
    EXPECT_TRUE(std::signbit(r.model.boundingBox.minX));
    expectConsistent(r.model);
    expectSameReadWhateverTheSplit(r.folder.path() + "model.obj", {65536u, 1u << 20});

    // Asked for more threads than may parse, the read parses on fewer and runs the passes
    // after the merge on all of them: the same model.
    const std::string path = r.folder.path() + "model.obj";
    ObjModel single, many;
    ObjReadOptions one, sixteen;
    one.threads = 1;
    sixteen.threads = 16;
    sixteen.chunkBytes = 16384;
    ASSERT_EQ(ObjFileReader::threadCount(sixteen, text.size()), 16u);
    ASSERT_TRUE(single.read(path.c_str(), one));
    ASSERT_TRUE(many.read(path.c_str(), sixteen));
    expectIdentical(many, single);
}

// A face line of thousands of corners is read differently from the short ones: its
// references share vertices with those of the lines before it all the same, by their text
// whether spelled canonically or not, and may name a position the file gives later.
TEST(ObjReader, ALongFaceSharesVerticesWithTheShortOnesBeforeIt)
{
    std::string longFace = "f";
    for (int k = 0; k < 450; ++k)
        longFace += " 01 +3 4 5";
    longFace += " 6\n";
    ASSERT_GT(longFace.size(), 4096u);
    Reader r;
    ObjReadOptions one;
    one.threads = 1;
    const std::string path = r.folder.write(
        "model.obj", std::string(SQUARE) + "f 1 2 3\nf 01 2 +3\n" + longFace + "v 9 9 9\n");
    ASSERT_TRUE(r.model.read(path.c_str(), one));
    // 1, 2, 3, then 01 and +3, then 4, 5 and 6.
    const float positions[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0,
                               1, 1, 0, 0, 1, 0, 0, 0, 1, 9, 9, 9};
    EXPECT_EQ(r.model.vertices, std::vector<float>(std::begin(positions), std::end(positions)));
    ASSERT_EQ(r.model.indices.size(), 3u * (2 + 1801 - 2));
    EXPECT_EQ(std::vector<std::uint32_t>(r.model.indices.begin(), r.model.indices.begin() + 12),
              (std::vector<std::uint32_t>{0, 1, 2, 3, 1, 4, 3, 4, 5, 5, 6, 3}));
    EXPECT_EQ(std::vector<std::uint32_t>(r.model.indices.end() - 3, r.model.indices.end()),
              (std::vector<std::uint32_t>{6, 7, 3}));
    expectSameReadWhateverTheSplit(path, {16u, 4093u, 65536u});
}

TEST(ObjReader, OneThreadOrManyGiveTheSameFirstFault)
{
    Reader r;
    const std::string mixed = mixedFile(7, 2000);
    struct Case
    {
        std::string text;
        std::string message;  // from a one-thread read
    };
    const std::string before = mixed.substr(0, mixed.size() / 2);
    const std::size_t line =
        static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n') + 1);
    const std::string atLine = " line " + std::to_string(line) + ": ";
    const std::string next = " line " + std::to_string(line + 1) + ": ";
    const std::string after = mixed.substr(mixed.size() / 2);
    const std::string cut = before.substr(0, before.rfind('\n') + 1);
    const std::string rest = before.substr(cut.size()) + after;
    const Case cases[] = {
        {cut + "f 1 2 1/2/3/4\n" + rest, "Invalid face reference in bad.obj" + atLine + "1/2/3/4"},
        {cut + "f 1 2 999999\n" + rest, "Face index out of range in bad.obj" + atLine + "999999"},
        {cut + "f -999999 1 2\n" + rest, "Face index out of range in bad.obj" + atLine + "-999999"},
        {cut + "f 1 2 0999999/1\n" + rest,
         "Face index out of range in bad.obj" + atLine + "0999999/1"},  // its text is kept
        {cut + "f 1 2 0\n" + rest, "Face index out of range in bad.obj" + atLine + "0"},
        {cut + "f 1 999999\nf 1 2 1/2/3/4\n" + rest,
         "Face index out of range in bad.obj" + atLine + "999999"},  // a short face is checked
        {cut + "f 1 2/999999 3\nf 1 2 1/2/3/4\n" + rest,
         "Face index out of range in bad.obj" + atLine + "2/999999"},
        {cut + "f 1 2 3\nf 1 +999999 1/2/3/4\n" + rest,
         "Face index out of range in bad.obj" + next + "+999999"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        EXPECT_FALSE(r.read(c.text, "bad.obj"));
        EXPECT_EQ(r.model.errorMessage, c.message);
        expectSameReadWhateverTheSplit(r.folder.path() + "bad.obj");
    }
}

TEST(ObjReader, ThreadsFollowTheOptionsAndTheFileSize)
{
    ObjReadOptions options;
    const std::size_t mebibyte = std::size_t(1) << 20;
    EXPECT_EQ(ObjFileReader::threadCount(options, 1000), 1u);  // a small file: one thread
    EXPECT_EQ(ObjFileReader::threadCount(options, 3 * mebibyte), 1u);
    const unsigned available = ObjFileReader::availableCpus();
    EXPECT_EQ(ObjFileReader::threadCount(options, 1000 * mebibyte), std::min(available, 8u));
    options.threads = 3;
    EXPECT_EQ(ObjFileReader::threadCount(options, 1000 * mebibyte), 3u);
    EXPECT_EQ(ObjFileReader::threadCount(options, mebibyte), 1u);
    options.chunkBytes = 100;
    EXPECT_EQ(ObjFileReader::threadCount(options, 1500), 3u);
    options.threads = 1000;
    EXPECT_EQ(ObjFileReader::threadCount(options, 1000 * mebibyte), 32u);
}

// The default counts the CPUs the process may run on, not the machine's: confined to two
// (as taskset confines it), a large file is read on two threads.
TEST(ObjReader, TheDefaultThreadCountFollowsTheAffinityMask)
{
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    if (CPU_COUNT(&before) < 3)
        GTEST_SKIP() << "fewer than three CPUs to choose two from";
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, chosen = 0; cpu < CPU_SETSIZE && chosen < 2; ++cpu)
        if (CPU_ISSET(cpu, &before))
        {
            CPU_SET(cpu, &two);
            ++chosen;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    const unsigned available = ObjFileReader::availableCpus();
    const unsigned threads = ObjFileReader::threadCount(ObjReadOptions(), std::size_t(1) << 30);
    sched_setaffinity(0, sizeof before, &before);
    EXPECT_EQ(available, 2u);
    EXPECT_EQ(threads, 2u);
}

// The reader's lists, map and index are given back when it is done, whether the file is
// accepted or not.
TEST(ObjReader, TheReaderReleasesItsWorkState)
{
    Reader r;
    r.writeFile("lib.mtl", "newmtl red\n");
    for (const std::string& text :
         {std::string("mtllib lib.mtl\nusemtl red\n") + SQUARE +
              "vt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 -1\n",
          std::string(SQUARE) + "f 1 2 5\nf 1 2 9\n", std::string(SQUARE) + "f 1 2 1/1/1/1\n"})
    {
        const std::string path = r.folder.write("state.obj", text);
        for (unsigned threads : {1u, 4u})
        {
            ObjModel model;
            model.directory = r.folder.path();
            model.fileName = "state.obj";
            ObjReadOptions options;
            options.threads = threads;
            options.chunkBytes = 16;
            ObjFileReader reader(model, options);
            InputFile file;
            ASSERT_TRUE(file.open(path));
            reader.run(file);
            EXPECT_FALSE(reader.holdsWorkState());
        }
    }
}

// ---------------------------------------------------------------------------------------
// Paths

TEST(ObjReader, PathsThatCannotBeRead)
{
    Reader r;
    ASSERT_TRUE(r.read(std::string(SQUARE) + "f 1 2 3\n", "good.obj"));
    const ModelSnapshot before(r.model);

    EXPECT_FALSE(r.model.read(nullptr));
    EXPECT_EQ(r.model.errorMessage, "File name is not defined.");
    EXPECT_EQ(r.model.fileName, "good.obj");

    const std::string folder = r.folder.path();
    const std::string fifo = folder + "pipe.obj";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string paths[] = {folder + "missing.obj", folder + "sub", folder, fifo, ""};
    r.folder.write("sub/x.obj", "");
    for (const std::string& path : paths)
    {
        SCOPED_TRACE(path);
        EXPECT_FALSE(r.model.read(path.c_str()));
        EXPECT_EQ(r.model.errorMessage, "Failed to open a OBJ file to read: " + path);
        before.expectSame(r.model);
    }
}

TEST(ObjReader, UnreadableFile)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    Reader r;
    const std::string path = r.folder.write("locked.obj", "v 0 0 0\n");
    chmod(path.c_str(), 0);
    EXPECT_FALSE(r.model.read(path.c_str()));
    EXPECT_EQ(r.model.errorMessage, "Failed to open a OBJ file to read: " + path);
}

TEST(ObjReader, PathIsSplitAtTheLastSeparator)
{
    Reader r;
    r.folder.write("d/m.obj", std::string(SQUARE) + "f 1 2 3\n");
    ASSERT_TRUE(r.model.read((r.folder.path() + "d/m.obj").c_str()));
    EXPECT_EQ(r.model.directory, r.folder.path() + "d/");
    EXPECT_EQ(r.model.fileName, "m.obj");
}

// ---------------------------------------------------------------------------------------
// Whole files

// Cut files are what a full disk or a broken download leaves. Under the sanitizer build this
// catches every read past the end of a line or a list.
TEST(ObjReader, ReadsEveryPrefixOfAValidFileSafely)
{
    const std::string text = readFixture("exported_cube.obj");
    ASSERT_FALSE(text.empty());
    TempDir folder;
    folder.write("exported_cube.mtl", readFixture("exported_cube.mtl"));
    for (std::size_t length = 0; length <= text.size(); ++length)
    {
        SCOPED_TRACE(length);
        ObjModel model;
        const std::string path = folder.write("exported_cube.obj", text.substr(0, length));
        if (model.read(path.c_str()))
            expectConsistent(model);
        else
            EXPECT_NE(model.errorMessage.find("line"), std::string::npos);
        if (HasFailure())
            return;
    }
}

TEST(ObjReader, ExportedCubeWithMaterials)
{
    TempDir folder;
    folder.write("exported_cube.mtl", readFixture("exported_cube.mtl"));
    ObjModel model;
    ASSERT_TRUE(
        model.read(folder.write("exported_cube.obj", readFixture("exported_cube.obj")).c_str()));
    EXPECT_EQ(model.errorMessage, "No Error.");
    EXPECT_EQ(groupTexts(model),
              (std::vector<std::string>{"Cube_Cube.001:Red:0+18", "Blue:Blue:18+18"}));
    EXPECT_EQ(model.indices.size() / 3, 12u);
    EXPECT_EQ(model.vertices.size() / 3, 24u);  // four corners per side, each its own normal
    EXPECT_EQ(model.texCoords.size(), 48u);
    ASSERT_EQ(model.materials.size(), 2u);
    EXPECT_EQ(model.materials[0].textureName, "textures/red.png");
    EXPECT_EQ(model.materials[1].diffuse[2], 0.8f);
    EXPECT_EQ(model.boundingBox.minX, -1.0f);
    EXPECT_EQ(model.boundingBox.maxZ, 1.0f);
    expectConsistent(model);
}

TEST(ObjReader, ExportedPolygonsWithNegativeIndices)
{
    TempDir folder;
    ObjModel model;
    ASSERT_TRUE(model.read(folder.write("m.obj", readFixture("exported_polygons.obj")).c_str()));
    EXPECT_EQ(model.errorMessage,
              "Failed to open a MTL file to read: " + folder.path() + "polygons.mtl");
    // A quad, a pentagon and a hexagon, then a triangle strip written as two triangles.
    EXPECT_EQ(model.indices.size() / 3, 2u + 3u + 4u + 2u);
    EXPECT_EQ(groupTexts(model), (std::vector<std::string>{"shapes::0+27", "strip::27+6"}));
    EXPECT_TRUE(model.texCoords.empty());
    expectConsistent(model);
}
