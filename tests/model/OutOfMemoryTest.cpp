// Running out of memory inside the model library: every allocation of an operation is made
// to fail in turn, through this program's own operator new, and the operation must return
// normally with the model as it was (the draw array: empty) and the reason in errorMessage.
// A program of its own, so that the replaced operator new serves no other test.
#include "model/NormalSmoothingTestAccess.h"
#include "model/ObjFileReader.h"
#include "model/ObjModel.h"
#include "model/PageAllocator.h"
#include "tests/model/ReaderTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace
{
// Allocations still granted before the next one fails; negative: no limit. Once one has
// failed, either every later one fails too (memory stays short) or none does.
thread_local long allocationsLeft = -1;
// Allocations made on threads a test did not start from, while it counts them.
thread_local bool countingThread = false;
std::atomic<bool> countingOthers{false};
std::atomic<long> othersAllocations{0};
thread_local bool failuresPersist = false;
thread_local bool allocationRefused = false;

void* allocate(std::size_t bytes)
{
    if (countingOthers && !countingThread)
        ++othersAllocations;
    if (allocationsLeft == 0)
    {
        allocationRefused = true;
        if (!failuresPersist)
            allocationsLeft = -1;
        throw std::bad_alloc();
    }
    if (allocationsLeft > 0)
        --allocationsLeft;
    if (void* memory = std::malloc(bytes == 0 ? 1 : bytes))
        return memory;
    throw std::bad_alloc();
}
}  // namespace

// Every plain form is replaced, so that each allocation and its release meet the same
// allocator (the sanitizers check that they pair up).
void* operator new(std::size_t bytes)
{
    return allocate(bytes);
}
void* operator new[](std::size_t bytes)
{
    return allocate(bytes);
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate(bytes);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept
{
    return operator new(bytes, tag);
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

namespace
{
// While it lives, the allocation after the next `granted` ones fails, and with `persist`
// every one after it too.
class FailingAllocation
{
public:
    FailingAllocation(long granted, bool persist)
    {
        allocationRefused = false;
        failuresPersist = persist;
        allocationsLeft = granted;
    }
    ~FailingAllocation() { allocationsLeft = -1; }
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
    bool refused() const { return allocationRefused; }
};

// What an operation on the model may change: all of it must stay when it runs out.
struct ModelState
{
    std::vector<float> vertices, normals, texCoords, interleavedVertices;
    std::vector<std::uint32_t> indices;
    std::vector<Vector3> faceNormals;
    int interleavedStride;

    explicit ModelState(const ObjModel& m)
        : vertices(m.vertices)
        , normals(m.normals)
        , texCoords(m.texCoords)
        , interleavedVertices(m.interleavedVertices)
        , indices(m.indices)
        , faceNormals(m.faceNormals)
        , interleavedStride(m.interleavedStride)
    {
    }
    bool operator==(const ModelState& b) const
    {
        return sameBytes(vertices, b.vertices) && sameBytes(normals, b.normals) &&
               sameBytes(texCoords, b.texCoords) &&
               sameBytes(interleavedVertices, b.interleavedVertices) &&
               sameBytes(indices, b.indices) && sameBytes(faceNormals, b.faceNormals) &&
               interleavedStride == b.interleavedStride;
    }
};

// A strip of quads in one plane with a texture seam down its middle (the middle column of
// positions carries two texture coordinates), one vertex per corner as a reader gives faces
// written with their own references, and a draw array already built.
void seamedStrip(ObjModel& model)
{
    const int columns = 6;
    for (int i = 0; i < columns; ++i)
    {
        const float x0 = static_cast<float>(i), x1 = x0 + 1.0f;
        const float u0 = i < columns / 2 ? x0 / 3.0f : x0 / 3.0f - 1.0f;
        const float u1 = i < columns / 2 ? x1 / 3.0f : x1 / 3.0f - 1.0f;
        const float quad[6][4] = {{x0, 0, u0, 0}, {x1, 0, u1, 0}, {x1, 1, u1, 1},
                                  {x0, 0, u0, 0}, {x1, 1, u1, 1}, {x0, 1, u0, 1}};
        for (const auto& corner : quad)
        {
            model.indices.push_back(static_cast<std::uint32_t>(model.vertices.size() / 3));
            model.vertices.insert(model.vertices.end(), {corner[0], corner[1], 0});
            model.normals.insert(model.normals.end(), {0, 0, 1});
            model.texCoords.insert(model.texCoords.end(), {corner[2], corner[3]});
        }
        model.faceNormals.insert(model.faceNormals.end(), {Vector3(0, 0, 1), Vector3(0, 0, 1)});
    }
    model.addGroup("strip");
    model.groups[0].indexCount = static_cast<int>(model.indices.size());
    model.getInterleavedVertices();
}

// Fails the first, second, third ... allocation of `operation` until it runs through; each
// time the model must be as it was, with `message` in errorMessage (or, when memory stays
// short, the shortest message). Then, with memory enough, the operation must give what it
// gives without a limit.
void expectEveryFailureLeavesTheModel(const std::function<void(ObjModel&)>& operation,
                                      const std::string& message)
{
    ObjModel expected;
    seamedStrip(expected);
    operation(expected);
    ASSERT_EQ(expected.errorMessage, "No Error.");

    for (bool persist : {false, true})
    {
        for (long granted = 0;; ++granted)
        {
            SCOPED_TRACE(testing::Message() << "allocation " << granted << " fails"
                                            << (persist ? ", and all after it" : ""));
            ObjModel model;
            seamedStrip(model);
            const ModelState before(model);
            bool refused = false;
            {
                const FailingAllocation limit(granted, persist);
                operation(model);
                refused = limit.refused();
            }
            EXPECT_EQ(NormalSmoothingTestAccess::liveCornerSets(), 0u);
            if (!refused)
            {
                EXPECT_GT(granted, 0) << "the operation allocates nothing";
                EXPECT_TRUE(ModelState(model) == ModelState(expected));
                EXPECT_EQ(model.errorMessage, "No Error.");
                break;
            }
            // A refusal the operation can do without (the sort's optional buffer) changes
            // nothing of the result.
            if (model.errorMessage == "No Error.")
            {
                EXPECT_TRUE(ModelState(model) == ModelState(expected));
                continue;
            }
            EXPECT_TRUE(ModelState(model) == before);
            EXPECT_EQ(model.errorMessage, persist ? "Out of memory." : message);
        }
    }
}
}  // namespace

TEST(OutOfMemory, SmoothingLeavesTheModelAsItWas)
{
    expectEveryFailureLeavesTheModel([](ObjModel& model) { model.smoothNormals(30.0f); },
                                     "Out of memory while smoothing normals; the model is "
                                     "left as it was.");
}

TEST(OutOfMemory, WeldingLeavesTheModelAsItWas)
{
    expectEveryFailureLeavesTheModel([](ObjModel& model) { model.weldVertices(); },
                                     "Out of memory while welding vertices; the model is left "
                                     "as it was.");
}

TEST(OutOfMemory, TheDrawArrayStaysEmptyAndIsBuiltOnTheNextRequest)
{
    struct Case
    {
        const char* what;
        std::size_t normalFloats, texCoordFloats;
        int stride;
    };
    const Case cases[] = {
        {"positions and normals", 12, 0, 24},
        {"with texture coordinates", 12, 8, 32},
        {"positions only", 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ObjModel model;
        model.vertices.assign(12, 0.5f);
        model.normals.assign(c.normalFloats, 0.25f);
        model.texCoords.assign(c.texCoordFloats, 0.125f);
        for (bool persist : {false, true})
        {
            const float* array = nullptr;
            {
                const FailingAllocation limit(0, persist);
                array = model.getInterleavedVertices();
                EXPECT_TRUE(limit.refused());
            }
            EXPECT_EQ(array, nullptr);
            EXPECT_TRUE(model.interleavedVertices.empty());
            EXPECT_EQ(model.interleavedStride, 0);
            EXPECT_EQ(model.errorMessage,
                      persist ? "Out of memory." : "Out of memory while building the draw array.");
            {
                const FailingAllocation limit(0, persist);
                EXPECT_EQ(model.buildInterleavedVertices(), 0);
            }
            EXPECT_TRUE(model.interleavedVertices.empty());
        }
        // With memory again, the next frame's request builds it.
        ASSERT_NE(model.getInterleavedVertices(), nullptr);
        EXPECT_EQ(model.interleavedStride, c.stride);
        const std::size_t floatsPerVertex = c.stride == 0 ? 3 : c.stride / sizeof(float);
        EXPECT_EQ(model.interleavedVertices.size(), 4 * floatsPerVertex);
    }
}

// A write that runs out leaves, besides the model, the folder as it was: the old model and
// library in place and no temporary file beside them.
TEST(OutOfMemory, WritingReplacesNothing)
{
    TempDir folder;
    const std::string path = folder.path() + "model.obj";
    auto contents = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            files[entry.path().string()] = readTextFile(entry.path().string());
        return files;
    };
    ObjModel model;
    seamedStrip(model);
    model.groups[0].indexOffset = 0;
    model.materials = {ObjMaterial("paint")};
    model.groups[0].materialName = "paint";
    for (bool persist : {false, true})
    {
        folder.write("model.obj", "# the model that was there\n");
        folder.write("model.mtl", "# the library that was there\n");
        const auto before = contents();
        for (long granted = 0;; ++granted)
        {
            SCOPED_TRACE(testing::Message() << "allocation " << granted << " fails"
                                            << (persist ? ", and all after it" : ""));
            model.errorMessage = "No Error.";
            bool written = false;
            bool refused = false;
            {
                const FailingAllocation limit(granted, persist);
                written = model.write(path.c_str(), true);
                refused = limit.refused();
            }
            if (!refused)
            {
                EXPECT_TRUE(written) << model.errorMessage;
                EXPECT_NE(readTextFile(path).find("usemtl paint\nf 1/1/1 2/2/1 3/3/1\n"),
                          std::string::npos);
                break;
            }
            EXPECT_FALSE(written);
            // The copy of the name is the first allocation: without it, the short message.
            if (persist || granted == 0)
                EXPECT_EQ(model.errorMessage, "Out of memory.");
            else
                EXPECT_EQ(model.errorMessage, "Out of memory while saving: " + path);
            EXPECT_EQ(contents(), before);
        }
    }
}

namespace
{
// A file that takes every path of the reader that keeps a table: a library of several
// materials, one selected after another (a second one splits the group), references spelled
// otherwise than canonically ("+1", leading zeros), and a position with more pairs of
// texture coordinate and normal than its chain holds.
const char* const PAINT_MTL = "newmtl red\nKd 1 0 0\nnewmtl green\nKd 0 1 0\n"
                              "newmtl blue\nKd 0 0 1\n";
const char* const TABLES_OBJ = "mtllib paint.mtl\n"
                               "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                               "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0.5 0\nvt 0.5 1\n"
                               "vn 0 0 1\nvn 0 0 -1\n"
                               "g front\nusemtl red\n"
                               "f 1/1/1 2/2/1 3/3/1 4/4/1\n"
                               "f +1/+1/+1 03/3/1 4/04/1\n"
                               "usemtl green\n"
                               "f 1/2/1 2/2/1 3/3/1\nf 1/3/1 3/3/1 4/4/1\nf 1/4/1 2/1/1 3/1/1\n"
                               "f 1/5/1 2/5/1 3/5/1\nf 1/6/1 2/6/1 3/6/1\n"
                               "f 1/1/2 2/1/2 3/1/2\nf 1/2/2 2/2/2 3/2/2\nf 1/3/2 2/3/2 3/3/2\n"
                               "f 1/4/2 2/4/2 3/4/2\nf 1/5/2 2/5/2 3/5/2\n"
                               "g back\nusemtl blue\n"
                               "f -1/-1/-2 -2/-2/-2 -3/-3/-2\nf 1/2/2 2/2/2 3/2/2\n"
                               "usemtl none\nf 4 3 2\n";

// The model a read replaces, with its own library, group and draw array: written into
// folder, returning its path.
std::string writePreviousModel(const TempDir& folder)
{
    folder.write("old.mtl", "newmtl old\nKd 0.5 0.5 0.5\n");
    return folder.write("old.obj", "mtllib old.mtl\nv 0 0 0\nv 2 0 0\nv 0 2 0\nvn 0 0 1\n"
                                   "g old\nusemtl old\nf 1//1 2//1 3//1\n");
}

void readPreviousModel(const std::string& path, ObjModel& model)
{
    ASSERT_TRUE(model.read(path.c_str())) << model.errorMessage;
    ASSERT_NE(model.getInterleavedVertices(), nullptr);
}
}  // namespace

// Every allocation of a read fails in turn, once and from then on: the read returns false
// with the reason, and the model it was to replace stays as it was, bit for bit, path
// strings and draw array included. With memory enough, the same read gives what it gives
// without a limit.
TEST(OutOfMemory, ReadingLeavesThePreviousModelAsItWas)
{
    TempDir folder;
    folder.write("paint.mtl", PAINT_MTL);
    const std::string path = folder.write("tables.obj", TABLES_OBJ);
    ObjModel expected;
    ASSERT_TRUE(expected.read(path.c_str())) << expected.errorMessage;
    ASSERT_EQ(expected.errorMessage, "No Error.");
    ASSERT_EQ(expected.groups.size(), 3u);  // front, green (split off it) and back

    const std::string previousPath = writePreviousModel(folder);
    ObjModel previous;
    readPreviousModel(previousPath, previous);
    for (bool persist : {false, true})
    {
        for (long granted = 0;; ++granted)
        {
            SCOPED_TRACE(testing::Message() << "allocation " << granted << " fails"
                                            << (persist ? ", and all after it" : ""));
            ObjModel model;
            readPreviousModel(previousPath, model);
            bool read = false;
            bool refused = false;
            {
                const FailingAllocation limit(granted, persist);
                read = model.read(path.c_str());
                refused = limit.refused();
            }
            if (!refused)
            {
                EXPECT_GT(granted, 0) << "the read allocates nothing";
                EXPECT_TRUE(read) << model.errorMessage;
                expectIdentical(model, expected);
                EXPECT_EQ(model.fileName, "tables.obj");
                break;
            }
            EXPECT_FALSE(read);
            previous.errorMessage = persist ? "Out of memory." : "Out of memory reading " + path;
            expectIdentical(model, previous);
            EXPECT_EQ(model.directory, previous.directory);
            EXPECT_EQ(model.fileName, "old.obj");
            EXPECT_TRUE(sameBytes(model.interleavedVertices, previous.interleavedVertices));
            EXPECT_EQ(model.interleavedStride, previous.interleavedStride);
            if (HasFailure())
                return;  // one failing allocation says it; the rest would repeat it
        }
    }
}

// A read on several threads that runs out on the calling thread is read again on one, and
// gives the model one thread gives, bit for bit. Only the first few allocations (the path,
// the file) come before the threads are chosen: a failure there is reported. When memory
// stays short, the second read fails as well; either way the previous model stays.
TEST(OutOfMemory, AReadOnSeveralThreadsThatRunsOutIsReadAgainOnOne)
{
    TempDir folder;
    folder.write("paint.mtl", PAINT_MTL);
    std::string text = TABLES_OBJ;
    for (int k = 0; k < 40; ++k)
        text += "f 1/1/1 2/2/1 3/3/1\nf -1/-2/-1 -2/-3/-1 -3/-4/-1 -4/-1/-1\n";
    const std::string path = folder.write("tables.obj", text);
    ObjReadOptions severalThreads;
    severalThreads.threads = 4;
    severalThreads.chunkBytes = 64;
    ObjModel expected;
    ASSERT_TRUE(expected.read(path.c_str())) << expected.errorMessage;

    const std::string previousPath = writePreviousModel(folder);
    ObjModel previous;
    readPreviousModel(previousPath, previous);
    for (bool persist : {false, true})
    {
        bool readAgain = false;  // a refused allocation was made up for by a second read
        for (long granted = 0;; ++granted)
        {
            SCOPED_TRACE(testing::Message() << "allocation " << granted << " fails"
                                            << (persist ? ", and all after it" : ""));
            ObjModel model;
            readPreviousModel(previousPath, model);
            bool read = false;
            bool refused = false;
            {
                const FailingAllocation limit(granted, persist);
                read = model.read(path.c_str(), severalThreads);
                refused = limit.refused();
            }
            if (read)
            {
                expectIdentical(model, expected);
                readAgain = readAgain || refused;
            }
            else
            {
                EXPECT_FALSE(readAgain) << "a failure after the threads were chosen";
                previous.errorMessage =
                    persist ? "Out of memory." : "Out of memory reading " + path;
                expectIdentical(model, previous);
            }
            if (!refused || HasFailure())
                break;
        }
        EXPECT_EQ(readAgain, !persist);
    }
}

// glibc gives every thread that allocates from malloc an arena of 64 MiB of address space of
// its own: a read on several threads whose parsing threads did so failed under a limit of
// address space that one thread's read fits in. They take nothing from malloc.
TEST(OutOfMemory, TheParsingThreadsAllocateNothing)
{
#if !OBJ_PAGE_ALLOCATOR
    GTEST_SKIP() << "the sanitizers' builds take the parse's arrays from malloc, to check them";
#endif
    TempDir folder;
    std::string text = "mtllib paint.mtl\n";
    folder.write("paint.mtl", PAINT_MTL);
    for (int k = 0; k < 40000; ++k)
        text += "v " + std::to_string(k) + " " + std::to_string(k % 7) + " 0\nvt 0.5 0.25\n";
    for (int k = 1; k + 2 <= 40000; ++k)
        text += (k % 5000 == 0 ? "g part\nusemtl red\n" : "") + std::string("f ") +
                std::to_string(k) + "/" + std::to_string(k) + " " + std::to_string(k + 1) + "/" +
                std::to_string(k) + " " + std::to_string(k + 2) + "/" + std::to_string(k + 1) +
                "\n";
    const std::string path = folder.write("strip.obj", text);
    for (unsigned threads : {2u, 4u, 8u})
    {
        SCOPED_TRACE(threads);
        ObjReadOptions options;
        options.threads = threads;
        options.chunkBytes = 16384;
        ASSERT_EQ(ObjFileReader::threadCount(options, text.size()), threads);
        ObjModel model;
        countingThread = true;
        othersAllocations = 0;
        countingOthers = true;
        const bool read = model.read(path.c_str(), options);
        countingOthers = false;
        countingThread = false;
        ASSERT_TRUE(read) << model.errorMessage;
        EXPECT_EQ(othersAllocations, 0);
    }
}
