// ObjModel::readFromMemory: the same model and the same messages as read gives for a file of
// the same bytes, on any thread count and chunk size; the libraries a caller's resolver
// hands over; bytes with nothing readable after them; and errorNumber, the system's reason
// for a failed read.
#include "ReaderTestSupport.h"
#include "model/ObjModel.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Libraries as a read of the file finds them: regular files at the path asked for.
std::optional<std::string> libraryFromFile(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    return readTextFile(path);
}

// Reads path from its file and its bytes from memory with these options, and expects
// everything either leaves in a model to be the same.
void expectSameAsFile(const std::string& path, const ObjReadOptions& options)
{
    SCOPED_TRACE(path + ", " + std::to_string(options.threads) + " threads, chunks of " +
                 std::to_string(options.chunkBytes));
    ObjModel fromFile, fromMemory;
    const bool read = fromFile.read(path.c_str(), options);
    const std::string bytes = readTextFile(path);
    EXPECT_EQ(fromMemory.readFromMemory(bytes, path, libraryFromFile, options), read);
    expectIdentical(fromMemory, fromFile);
    EXPECT_EQ(fromMemory.directory, fromFile.directory);
    EXPECT_EQ(fromMemory.fileName, fromFile.fileName);
    EXPECT_EQ(fromMemory.mtlLibraryPaths, fromFile.mtlLibraryPaths);
}

// Every hostile file and fixture, copied into one folder with their libraries.
class AllFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* source : {HOSTILE_DIR, FIXTURE_DIR})
            for (const auto& entry : std::filesystem::directory_iterator(source))
                if (entry.is_regular_file())
                {
                    const std::string name = entry.path().filename().string();
                    folder.write(name, readTextFile(entry.path().string()));
                    if (entry.path().extension() == ".obj")
                        models.push_back(folder.path() + name);
                }
        ASSERT_GT(models.size(), 40u);
    }

    TempDir folder;
    std::vector<std::string> models;
};

}  // namespace

TEST_F(AllFiles, MemoryReadsAsTheFileWhateverTheThreadsAndChunks)
{
    for (const std::string& model : models)
        for (unsigned threads : {1u, 3u})
            for (std::size_t chunkBytes : {std::size_t(0), std::size_t(16), std::size_t(61)})
            {
                ObjReadOptions options;
                options.threads = threads;
                options.chunkBytes = chunkBytes;
                expectSameAsFile(model, options);
            }
}

TEST(MemoryReader, LargeInputInManyChunksOnManyThreads)
{
    // Several MiB, so that the default chunks are cut in place and the last lines copied.
    TempDir folder;
    std::string text = "mtllib big.mtl\n";
    for (int row = 0; row <= 300; ++row)
        for (int column = 0; column <= 300; ++column)
            text += "v " + std::to_string(column * 0.37f) + " " + std::to_string(row * 1.1f) + " " +
                    std::to_string((row ^ column) * 0.01f) + "\nvt 0.25 0.5\n";
    for (int row = 0; row < 300; ++row)
    {
        text += "g row" + std::to_string(row % 7) + "\nusemtl m" + std::to_string(row % 3) + "\n";
        for (int column = 0; column < 300; ++column)
        {
            const int a = row * 301 + column + 1;
            text += "f " + std::to_string(a) + "/1 " + std::to_string(a + 1) + "/2 " +
                    std::to_string(a + 302) + "/3 " + std::to_string(a + 301) + "/4\n";
        }
    }
    text += "f -1 -2 -3";  // no line feed at the end
    folder.write("big.mtl", "newmtl m0\nnewmtl m1\nKd 1 0 0\nnewmtl m2\n");
    const std::string path = folder.write("big.obj", text);
    ASSERT_GT(text.size(), std::size_t(5) << 20);
    for (unsigned threads : {1u, 4u})
        for (std::size_t chunkBytes : {std::size_t(0), std::size_t(100000)})
        {
            ObjReadOptions options;
            options.threads = threads;
            options.chunkBytes = chunkBytes;
            expectSameAsFile(path, options);
        }
}

TEST(MemoryReader, BytesWithNothingReadableAfterThem)
{
    // An allocation of exactly the text, so that the sanitizers see any read past its end:
    // numbers are read a word at a time.
    const std::string cases[] = {
        "v 1 2 3\nv 4 5 6\nv 7 8 9.125\nf 1 2 3",
        "v 1 2 3\nv 4 5 6\nv 7 8 9.125\nf 1 2 3\n",
        "v 1 2 3\nv 4 5 6\nv 7 8 9.125\nf 1 2 3\nv 1",
        "\xEF\xBB\xBFv 1 2 3\nv 4 5 6\nv 7 8 9\nf 1 2 3\r\n",
        "f 1 2 3",
        "",
        "\xEF\xBB\xBF",
    };
    for (const std::string& text : cases)
    {
        SCOPED_TRACE(text);
        const std::unique_ptr<char[]> exact(new char[text.size()]);
        std::copy(text.begin(), text.end(), exact.get());
        ObjModel model;
        const bool read = model.readFromMemory(std::string_view(exact.get(), text.size()), "m.obj");
        TempDir folder;
        ObjModel fromFile;
        EXPECT_EQ(fromFile.read(folder.write("m.obj", text).c_str()), read);
        expectIdentical(model, fromFile);
    }
}

TEST(MemoryReader, TheResolverIsAskedForThePathAReadWouldOpen)
{
    std::vector<std::string> asked;
    const std::map<std::string, std::string> libraries = {
        {"assets/lib.mtl", "\xEF\xBB\xBFnewmtl red\nKd 1 0 0\n"},
        {"assets/other.mtl", "newmtl blue\nKd 0 0 1\n"},
    };
    const ObjLibraryResolver resolver = [&](const std::string& name) -> std::optional<std::string> {
        asked.push_back(name);
        const auto found = libraries.find(name);
        if (found == libraries.end())
            return std::nullopt;
        return found->second;
    };
    const std::string text = "mtllib sub/lib.mtl\nmtllib lib.mtl\nmtllib missing.mtl\n"
                             "mtllib  other.mtl \nmtllib lib.mtl\n"
                             "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n"
                             "usemtl blue\nf 1 3 2\n";
    ObjModel model;
    ASSERT_TRUE(model.readFromMemory(text, "assets/box.obj", resolver));
    // Each path once per read, however often it is named.
    EXPECT_EQ(asked, (std::vector<std::string>{"assets/lib.mtl", "assets/missing.mtl",
                                               "assets/other.mtl"}));
    ASSERT_EQ(model.materials.size(), 2u);
    EXPECT_EQ(model.materials[0].name, "red");  // the byte-order mark is not part of it
    ASSERT_EQ(model.groups.size(), 2u);
    EXPECT_EQ(model.groups[0].materialName, "red");
    EXPECT_EQ(model.groups[1].materialName, "blue");
    EXPECT_EQ(model.errorMessage, "Failed to open a MTL file to read: assets/missing.mtl");
    EXPECT_EQ(model.directory, "assets/");
    EXPECT_EQ(model.fileName, "box.obj");
    EXPECT_EQ(model.mtlFileName, "lib.mtl");
    EXPECT_EQ(
        model.mtlLibraryPaths,
        (std::vector<std::string>{"assets/lib.mtl", "assets/missing.mtl", "assets/other.mtl"}));

    // Without a resolver every library is missing; nothing is looked for on disk, even
    // where a file of that name exists.
    TempDir folder;
    folder.write("lib.mtl", "newmtl red\n");
    ObjModel alone;
    ASSERT_TRUE(alone.readFromMemory(text, folder.path() + "box.obj"));
    EXPECT_TRUE(alone.materials.empty());
    EXPECT_EQ(alone.errorMessage,
              "Failed to open a MTL file to read: " + folder.path() + "lib.mtl");
}

TEST(MemoryReader, MessagesNameTheGivenName)
{
    ObjModel model;
    EXPECT_FALSE(model.readFromMemory("v 0 0 0\nf 1 2 3\n", "network buffer"));
    EXPECT_EQ(model.errorMessage, "Face index out of range in network buffer line 2: 2");
    EXPECT_EQ(model.errorNumber, 0);
}

TEST(MemoryReader, ErrorNumberIsTheSystemsReasonForTheLastFailure)
{
    TempDir folder;
    ObjModel model;
    EXPECT_EQ(model.errorNumber, 0);
    EXPECT_FALSE(model.read((folder.path() + "absent.obj").c_str()));
    EXPECT_EQ(model.errorNumber, ENOENT);
    // A success clears nothing.
    ASSERT_TRUE(
        model.read(folder.write("good.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n").c_str()));
    EXPECT_EQ(model.errorNumber, ENOENT);
    EXPECT_FALSE(model.read(folder.path().c_str()));
    EXPECT_EQ(model.errorNumber, EISDIR);
    EXPECT_FALSE(model.read((folder.path() + "good.obj/x.obj").c_str()));
    EXPECT_EQ(model.errorNumber, ENOTDIR);
    // Failures that are not the system's.
    EXPECT_FALSE(model.read(folder.write("bad.obj", "f 1 2 3\n").c_str()));
    EXPECT_EQ(model.errorNumber, 0);
    EXPECT_FALSE(model.read((folder.path() + "absent.obj").c_str()));
    EXPECT_FALSE(model.read(nullptr));
    EXPECT_EQ(model.errorNumber, 0);

    // Writing likewise.
    EXPECT_FALSE(model.write((folder.path() + "absent/out.obj").c_str()));
    EXPECT_EQ(model.errorNumber, ENOENT);
    ASSERT_TRUE(model.write((folder.path() + "out.obj").c_str()));
    EXPECT_EQ(model.errorNumber, ENOENT);
    EXPECT_FALSE(model.write(folder.path().c_str()));
    EXPECT_EQ(model.errorNumber, EISDIR);
    EXPECT_FALSE(model.write((folder.path() + "line\nbreak.obj").c_str()));
    EXPECT_EQ(model.errorNumber, 0);
}
