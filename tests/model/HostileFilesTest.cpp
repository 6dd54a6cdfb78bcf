// Hostile files: what broken exporters, other platforms, cut downloads and careless hands
// leave behind, kept as small files in tests/hostile (the viewer's end-to-end test starts on
// the same files). Each one either loads with the counts listed here, or is rejected with
// the message listed here and leaves the model it was read into exactly as it was.
#include "ReaderTestSupport.h"
#include "model/ObjModel.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

struct Counts
{
    std::size_t vertices, triangles, groups, materials;
};

bool operator==(const Counts& a, const Counts& b)
{
    return a.vertices == b.vertices && a.triangles == b.triangles && a.groups == b.groups &&
           a.materials == b.materials;
}

std::ostream& operator<<(std::ostream& out, const Counts& c)
{
    return out << c.vertices << " vertices, " << c.triangles << " triangles, " << c.groups
               << " groups, " << c.materials << " materials";
}

Counts countsOf(const ObjModel& model)
{
    return {model.vertices.size() / 3, model.indices.size() / 3, model.groups.size(),
            model.materials.size()};
}

// A temporary folder holding every hostile file, with the libraries that cannot be files
// made beside them: folder.mtl is a directory, pipe.mtl a FIFO (opening it for reading
// would wait for a writer), locked.mtl unreadable.
class HostileFolder
{
public:
    HostileFolder()
    {
        for (const auto& entry : std::filesystem::directory_iterator(HOSTILE_DIR))
            if (entry.is_regular_file())
                std::filesystem::copy_file(entry.path(),
                                           folder.path() + entry.path().filename().string());
        std::filesystem::create_directory(folder.path() + "folder.mtl");
        EXPECT_EQ(mkfifo((folder.path() + "pipe.mtl").c_str(), 0600), 0);
        // Root reads a file whatever its mode, so there a link to itself stands in: it
        // fails to open (too many levels of links) for everyone.
        const std::string locked = folder.path() + "locked.mtl";
        if (geteuid() == 0)
        {
            std::filesystem::create_symlink("locked.mtl", locked);
        }
        else
        {
            folder.write("locked.mtl", "newmtl red\n");
            chmod(locked.c_str(), 0);
        }
    }

    std::string path(const std::string& name) const { return folder.path() + name; }
    std::string directory() const { return folder.path(); }
    std::string write(const std::string& name, const std::string& text) const
    {
        return folder.write(name, text);
    }

private:
    TempDir folder;
};

// The model a hostile file is read over, to see that a rejection leaves it alone and that
// an accepted file replaces all of it.
const char* const PREVIOUS_MODEL = "mtllib previous.mtl\n"
                                   "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\nvt 0 0\nvn 0 0 1\n"
                                   "g first\nusemtl old\nf 1/1/1 2/1/1 3/1/1 4/1/1\n"
                                   "g second\nf 3 2 1\n";
const char* const PREVIOUS_LIBRARY = "newmtl old\nKd 0.5 0.5 0.5\nmap_Kd old.png\n";

struct Case
{
    const char* file;     // in tests/hostile
    bool loads;           // read returns true
    Counts counts;        // when it loads
    std::string message;  // errorMessage afterwards, "{dir}" standing for the folder
};

std::string expand(std::string text, const std::string& directory)
{
    const std::string placeholder = "{dir}";
    for (std::size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + directory.size()))
        text.replace(at, placeholder.size(), directory);
    return text;
}

// Reads the file into a fresh model and into one that holds PREVIOUS_MODEL, and checks both.
void expectOutcome(const HostileFolder& folder, const Case& c)
{
    const std::string path = folder.path(c.file);
    const std::string message = expand(c.message, folder.directory());

    ObjModel fresh;
    EXPECT_EQ(fresh.read(path.c_str()), c.loads);
    EXPECT_EQ(fresh.errorMessage, message);
    if (c.loads)
    {
        EXPECT_EQ(countsOf(fresh), c.counts);
        expectConsistent(fresh);
    }
    else
    {
        EXPECT_EQ(countsOf(fresh), (Counts{0, 0, 0, 0}));
    }

    ObjModel reread;
    folder.write("previous.mtl", PREVIOUS_LIBRARY);
    ASSERT_TRUE(reread.read(folder.write("previous.obj", PREVIOUS_MODEL).c_str()));
    const ModelSnapshot before(reread);
    EXPECT_EQ(reread.read(path.c_str()), c.loads);
    if (c.loads)
    {
        EXPECT_EQ(countsOf(reread), c.counts);
        expectConsistent(reread);
    }
    else
    {
        EXPECT_EQ(reread.errorMessage, message);
        before.expectSame(reread);
    }
}

const char* const NO_ERROR = "No Error.";
const char* const MTL_FAILED = "Failed to open a MTL file to read: {dir}";

// The committed files, tests/hostile/*.obj.
const std::vector<Case>& committedCases()
{
    static const std::vector<Case> cases = {
        // Nothing, or nothing usable: an empty model.
        {"empty.obj", true, {0, 0, 0, 0}, NO_ERROR},
        {"only_comments.obj", true, {0, 0, 0, 0}, NO_ERROR},
        // UTF-16 text: every line starts with a byte the dialect does not know.
        {"utf16.obj", true, {0, 0, 0, 0}, NO_ERROR},
        {"ref_double_slash_only.obj", true, {0, 0, 0, 0}, NO_ERROR},  // "//" reads as no reference
        {"two_references.obj", true, {0, 0, 0, 0}, NO_ERROR},         // no triangle: skipped

        // Line ends and odd bytes.
        {"no_trailing_line_feed.obj", true, {3, 1, 1, 0}, NO_ERROR},
        {"crlf.obj", true, {3, 1, 1, 1}, NO_ERROR},
        // Only a line feed ends an OBJ line: a file with lone carriage returns is one line,
        // an "mtllib" whose name runs to the end of the file.
        {"lone_cr.obj",
         true,
         {0, 0, 0, 0},
         std::string(MTL_FAILED) + "lone_cr.mtl\rv 0 0 0\rv 1 0 0\rv 0 1 0\rusemtl red\rf 1 2 3"},
        {"nul_byte.obj", true, {3, 1, 1, 0}, NO_ERROR},  // "2\0" reads as 2, as stoi reads it

        // Face references that name no entry, or are not references at all.
        {"index_zero.obj", false, {}, "Face index out of range in index_zero.obj line 4: 0"},
        {"index_minus_zero.obj",
         false,
         {},
         "Face index out of range in index_minus_zero.obj line 4: -0"},
        {"index_beyond.obj", false, {}, "Face index out of range in index_beyond.obj line 4: 4"},
        {"index_negative_beyond.obj",
         false,
         {},
         "Face index out of range in index_negative_beyond.obj line 4: -4"},
        {"index_2147483648.obj",
         false,
         {},
         "Face index out of range in index_2147483648.obj line 4: 2147483648"},
        {"index_minus_2147483649.obj",
         false,
         {},
         "Face index out of range in index_minus_2147483649.obj line 4: -2147483649"},
        {"texcoord_list_empty.obj",
         false,
         {},
         "Face index out of range in texcoord_list_empty.obj line 4: 1/1"},
        {"normal_list_empty.obj",
         false,
         {},
         "Face index out of range in normal_list_empty.obj line 4: 1//1"},
        {"faces_without_positions.obj",
         false,
         {},
         "Face index out of range in faces_without_positions.obj line 1: 1"},
        {"ref_four_fields.obj",
         false,
         {},
         "Invalid face reference in ref_four_fields.obj line 6: 1/1/1/1"},

        // References read as splitting at "/" and stoi read them: empty fields vanish and
        // text after the digits is ignored, so each of these is the position alone.
        {"index_exponent.obj", true, {3, 1, 1, 0}, NO_ERROR},  // 1e3 is 1
        {"ref_trailing_slash.obj", true, {3, 1, 1, 0}, NO_ERROR},
        {"ref_double_slash_no_normal.obj", true, {3, 1, 1, 0}, NO_ERROR},
        {"ref_leading_slash.obj", true, {3, 1, 1, 0}, NO_ERROR},
        {"inline_comment.obj", true, {3, 1, 1, 0}, NO_ERROR},  // the comment ends the face
        {"mixed_forms.obj", true, {3, 1, 1, 0}, NO_ERROR},
        // Every position line is read before the first face: faces may come first, and
        // 1 2 3 and -3 -2 -1 are different texts, so different vertices.
        {"faces_before_positions.obj", true, {6, 2, 1, 0}, NO_ERROR},

        // Libraries.
        {"usemtl_without_name.obj", true, {3, 1, 1, 2}, NO_ERROR},
        {"mtllib_without_name.obj", true, {3, 1, 1, 0}, MTL_FAILED},
        {"mtllib_directory.obj", true, {3, 1, 1, 0}, MTL_FAILED},  // "/": the name is empty
        {"library_missing.obj",
         true,
         {3, 1, 1, 0},
         std::string(MTL_FAILED) + "no_such_library.mtl"},
        {"library_is_directory.obj", true, {3, 1, 1, 0}, std::string(MTL_FAILED) + "folder.mtl"},
        {"library_unreadable.obj", true, {3, 1, 1, 0}, std::string(MTL_FAILED) + "locked.mtl"},
        {"library_fifo.obj", true, {3, 1, 1, 0}, std::string(MTL_FAILED) + "pipe.mtl"},
        {"properties_before_newmtl.obj", true, {3, 1, 1, 1}, NO_ERROR},
        // Saved with a byte-order mark: the first line is still "mtllib".
        {"byte_order_mark.obj", true, {3, 1, 1, 1}, NO_ERROR},
        // The name ends at no NUL: no file has it.
        {"library_name_nul.obj",
         true,
         {3, 1, 1, 0},
         std::string(MTL_FAILED) + "crlf.mtl" + std::string(1, '\0') + "evil"},
        // One library under three names, and the file itself twice: each read once.
        {"library_repeated.obj", true, {3, 1, 1, 2}, NO_ERROR},
        // Missing libraries and a FIFO named again are not looked for again, yet the last
        // one named is the one the message names.
        {"library_names_repeated_missing.obj",
         true,
         {3, 1, 1, 1},
         std::string(MTL_FAILED) + "gone_b.mtl"},
        // Cut in the middle of a face and of a colour: the short face is skipped.
        {"truncated.obj", true, {4, 2, 1, 1}, NO_ERROR},

        // Numbers no geometry should hold.
        {"zero_normal.obj", true, {3, 1, 1, 0}, NO_ERROR},
        {"nan_and_infinite.obj", true, {5, 3, 1, 0}, NO_ERROR},
        {"huge_coordinates.obj", true, {3, 1, 1, 0}, NO_ERROR},
        {"normal_extreme.obj", true, {3, 1, 1, 0}, NO_ERROR},
        {"zero_area_triangle.obj", true, {4, 3, 1, 0}, NO_ERROR},
    };
    return cases;
}

}  // namespace

TEST(HostileFiles, EachLoadsWithItsCountsOrIsRejectedWithItsMessage)
{
    const HostileFolder folder;
    for (const Case& c : committedCases())
    {
        SCOPED_TRACE(c.file);
        expectOutcome(folder, c);
    }
}

// Read on several threads in small chunks, each file gives what one thread gives.
TEST(HostileFiles, OneThreadOrManyGiveTheSameResult)
{
    const HostileFolder folder;
    for (const Case& c : committedCases())
        expectSameReadWhateverTheSplit(folder.path(c.file));
}

// A file added to tests/hostile without a line in the table would only be half tested (the
// viewer's test starts on it, nothing checks what it loads).
TEST(HostileFiles, EveryCommittedModelHasAnExpectation)
{
    for (const auto& entry : std::filesystem::directory_iterator(HOSTILE_DIR))
    {
        if (!entry.is_regular_file() || entry.path().extension() != ".obj")
            continue;
        const std::string name = entry.path().filename().string();
        const std::vector<Case>& cases = committedCases();
        EXPECT_TRUE(std::any_of(cases.begin(), cases.end(), [&](const Case& c) {
            return name == c.file;
        })) << name;
    }
}

TEST(HostileFiles, WhatTheLoadedOnesHold)
{
    const HostileFolder folder;
    {
        SCOPED_TRACE("CR LF ends lines of both files like LF");
        ObjModel model;
        ASSERT_TRUE(model.read(folder.path("crlf.obj").c_str()));
        EXPECT_EQ(model.groups[0].name, "front");
        EXPECT_EQ(model.groups[0].materialName, "red");
        EXPECT_EQ(model.materials[0].name, "red");
        EXPECT_EQ(model.materials[0].diffuse[0], 1.0f);
        EXPECT_EQ(model.materials[0].diffuse[1], 0.0f);
    }
    {
        SCOPED_TRACE("a zero-length file normal gives way to the face normal");
        ObjModel model;
        ASSERT_TRUE(model.read(folder.path("zero_normal.obj").c_str()));
        for (std::size_t k = 0; k < 3; ++k)
        {
            EXPECT_EQ(model.normals[3 * k], 0.0f);
            EXPECT_EQ(model.normals[3 * k + 1], 0.0f);
            EXPECT_EQ(model.normals[3 * k + 2], 1.0f);
        }
    }
    {
        SCOPED_TRACE("every vertex normal a unit vector, around zero-area triangles too");
        for (const char* file : {"zero_area_triangle.obj", "normal_extreme.obj"})
        {
            SCOPED_TRACE(file);
            ObjModel model;
            ASSERT_TRUE(model.read(folder.path(file).c_str()));
            for (std::size_t k = 0; k < model.normals.size(); k += 3)
                EXPECT_NEAR(
                    std::hypot(model.normals[k], model.normals[k + 1], model.normals[k + 2]), 1.0f,
                    1e-6f)
                    << k / 3;
        }
    }
    {
        SCOPED_TRACE("NaN stays out of the box, infinities widen it");
        ObjModel model;
        ASSERT_TRUE(model.read(folder.path("nan_and_infinite.obj").c_str()));
        EXPECT_TRUE(std::isnan(model.vertices[0]));
        EXPECT_EQ(model.boundingBox.minX, 0.0f);
        EXPECT_EQ(model.boundingBox.maxX, 1.0f);
        EXPECT_EQ(model.boundingBox.maxY, INFINITY);
        EXPECT_EQ(model.boundingBox.minZ, -INFINITY);
    }
    {
        SCOPED_TRACE("a property before the first newmtl belongs to no material");
        ObjModel model;
        ASSERT_TRUE(model.read(folder.path("properties_before_newmtl.obj").c_str()));
        EXPECT_EQ(model.groups[0].materialName, "red");
        EXPECT_EQ(model.materials[0].diffuse[2], 0.0f);
        EXPECT_EQ(model.materials[0].shininess, 128.0f);
        EXPECT_EQ(model.materials[0].textureName, "");
        EXPECT_EQ(model.materials[0].diffuse[3], 1.0f);
    }
    {
        SCOPED_TRACE("a cut colour line is read with the missing field 0");
        ObjModel model;
        ASSERT_TRUE(model.read(folder.path("truncated.obj").c_str()));
        EXPECT_EQ(model.materials[0].diffuse[0], 1.0f);
        EXPECT_EQ(model.materials[0].diffuse[2], 0.0f);
    }
    {
        SCOPED_TRACE("usemtl without a name selects the material without one");
        ObjModel model;
        ASSERT_TRUE(model.read(folder.path("usemtl_without_name.obj").c_str()));
        EXPECT_EQ(model.materials[0].name, "");
        EXPECT_EQ(model.groups[0].materialName, "");
    }
}

// Files in /proc report a size of 0 and still have content: the reader must not trust the
// size it is told, for the OBJ file nor for a library.
TEST(HostileFiles, FilesLargerThanTheirReportedSize)
{
    if (!std::filesystem::exists("/proc/self/status"))
        GTEST_SKIP() << "no /proc";
    const HostileFolder folder;
    std::filesystem::create_symlink("/proc/self/status", folder.path("status.mtl"));
    std::filesystem::create_symlink("/proc/self/maps", folder.path("maps.obj"));
    const std::string model = "mtllib status.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

    ObjModel fromProc;
    ASSERT_TRUE(fromProc.read(folder.path("maps.obj").c_str()));
    EXPECT_EQ(countsOf(fromProc), (Counts{0, 0, 0, 0}));  // lines begin with addresses
    ObjModel withProcLibrary;
    ASSERT_TRUE(withProcLibrary.read(folder.write("proc.obj", model).c_str()));
    EXPECT_EQ(countsOf(withProcLibrary), (Counts{3, 1, 1, 0}));  // no "newmtl" line
    EXPECT_EQ(withProcLibrary.errorMessage, NO_ERROR);
}

// Sizes no committed file should have: written by the test.
TEST(HostileFiles, GeneratedGiants)
{
    const std::string triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const std::string mebibyte(std::size_t(1) << 20, 'x');

    std::string polygon;  // 10,000 corners on a circle, one face
    std::string face = "f";
    for (int k = 0; k < 10000; ++k)
    {
        const double angle = 2 * M_PI * k / 10000;
        polygon +=
            "v " + std::to_string(std::cos(angle)) + " " + std::to_string(std::sin(angle)) + " 0\n";
        face += " " + std::to_string(k + 1);
    }
    polygon += face + "\n";

    const Case cases[] = {
        {"comment_1mib.obj", true, {3, 1, 1, 0}, NO_ERROR},
        {"group_name_1mib.obj", true, {3, 1, 1, 0}, NO_ERROR},
        {"spaces_1mib.obj", true, {3, 1, 1, 0}, NO_ERROR},
        {"index_1mib.obj",
         false,
         {},
         "Face index out of range in index_1mib.obj line 4: " + std::string(80, '9') + "..."},
        {"leading_zeros_1mib.obj", true, {3, 1, 1, 0}, NO_ERROR},
        {"face_10000.obj", true, {10000, 9998, 1, 0}, NO_ERROR},
        // Lines longer than the reader's buffer that hold nothing it uses: skipped unread.
        {"nul_8mib.obj", true, {3, 1, 1, 0}, NO_ERROR},
        {"carriage_returns_8mib.obj", true, {3, 1, 1, 0}, NO_ERROR},
        {"face_of_blanks_8mib.obj", true, {3, 1, 1, 0}, NO_ERROR},
        {"indented_face_8mib.obj", true, {3, 2, 1, 0}, NO_ERROR},
    };
    const HostileFolder folder;
    folder.write("comment_1mib.obj", "#" + mebibyte + "\n" + triangle);
    folder.write("group_name_1mib.obj", "g " + mebibyte + "\n" + triangle);
    folder.write("spaces_1mib.obj", "v 0 0 0\nv 1 0 0" + std::string(mebibyte.size(), ' ') +
                                        "\nv 0 1 0\nf 1 2" + std::string(mebibyte.size(), ' ') +
                                        "3\n");
    folder.write("index_1mib.obj",
                 "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 " + std::string(mebibyte.size(), '9') + "\n");
    folder.write("leading_zeros_1mib.obj",
                 "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 " + std::string(mebibyte.size(), '0') + "3\n");
    folder.write("face_10000.obj", polygon);
    const std::size_t eight = std::size_t(8) << 20;
    folder.write("nul_8mib.obj", std::string(eight, '\0') + "\n" + triangle);
    folder.write("carriage_returns_8mib.obj", triangle + std::string(eight, '\r'));
    folder.write("face_of_blanks_8mib.obj", "f" + std::string(eight, ' ') + "\n" + triangle);
    folder.write("indented_face_8mib.obj", triangle + std::string(eight, ' ') + "f 3 2 1\n");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        expectOutcome(folder, c);
    }

    ObjModel model;
    ASSERT_TRUE(model.read(folder.path("group_name_1mib.obj").c_str()));
    EXPECT_EQ(model.groups[0].name, mebibyte);
}
