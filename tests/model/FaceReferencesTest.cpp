// Face references read from text and resolved against list sizes, without a file: the forms,
// the spellings read as splitting at "/" and stoi read them, the end of a face at text that
// is no reference, the faults, and the fan.
#include "model/FaceReferences.h"

#include "model/InputFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct Parsed
{
    FaceFault fault;
    std::vector<FaceReference> written;
    std::vector<bool> canonical;
    std::vector<ResolvedReference> resolved;
    std::string faultText;
};

// The arguments are copied into a padded buffer, as the reader's chunks are.
Parsed parse(const std::string& arguments, const ListSizes& sizes)
{
    std::string padded = arguments + std::string(InputFile::PADDING, '7');
    std::vector<ParsedReference> references;
    Parsed result;
    std::string_view faultText;
    result.fault = parseFaceReferences(std::string_view(padded.data(), arguments.size()), sizes,
                                       references, result.resolved, faultText);
    result.faultText = std::string(faultText);
    for (const ParsedReference& r : references)
    {
        result.written.push_back(r.written);
        result.canonical.push_back(r.canonical);
    }
    return result;
}

const ListSizes SIZES{10, 5, 4};  // positions, texture coordinates, normals

}  // namespace

TEST(FaceReferences, FormsNumbersAndEntries)
{
    struct Case
    {
        const char* text;
        std::vector<FaceReference> written;
        std::vector<bool> canonical;
        std::vector<ResolvedReference> resolved;
    };
    const Case cases[] = {
        {"1 2 3",
         {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}},
         {true, true, true},
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
        {"1/2 -1/-1", {{1, 2, 0}, {-1, -1, 0}}, {true, true}, {{0, 1, 0}, {9, 4, 0}}},
        {"3//4 -10//-4", {{3, 0, 4}, {-10, 0, -4}}, {true, true}, {{2, 0, 3}, {0, 0, 0}}},
        {"10/5/4", {{10, 5, 4}}, {true}, {{9, 4, 3}}},
        // Other spellings: read as "/" splitting and stoi read them.
        {"+1 01 1/ /2 1//",
         {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 0, 0}},
         {false, false, false, false, false},
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}}},
        {"2x 3/1e5", {{2, 0, 0}, {3, 1, 0}}, {false, false}, {{1, 0, 0}, {2, 0, 0}}},
        // Blanks between references vanish; text that does not begin with a number ends the
        // face, wherever it stands.
        {"   4    5  ", {{4, 0, 0}, {5, 0, 0}}, {true, true}, {{3, 0, 0}, {4, 0, 0}}},
        {"1 2 # 3", {{1, 0, 0}, {2, 0, 0}}, {true, true}, {{0, 0, 0}, {1, 0, 0}}},
        {"#1 2 3", {}, {}, {}},
        {"//", {}, {}, {}},
        {"", {}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const Parsed p = parse(c.text, SIZES);
        EXPECT_EQ(p.fault, FaceFault::None);
        ASSERT_EQ(p.written.size(), c.written.size());
        for (std::size_t k = 0; k < p.written.size(); ++k)
        {
            SCOPED_TRACE(k);
            EXPECT_EQ(p.written[k].position, c.written[k].position);
            EXPECT_EQ(p.written[k].texCoord, c.written[k].texCoord);
            EXPECT_EQ(p.written[k].normal, c.written[k].normal);
            EXPECT_EQ(p.canonical[k], c.canonical[k]);
            EXPECT_EQ(p.resolved[k].position, c.resolved[k].position);
            if (c.written[k].texCoord != 0)
            {
                EXPECT_EQ(p.resolved[k].texCoord, c.resolved[k].texCoord);
            }
            if (c.written[k].normal != 0)
            {
                EXPECT_EQ(p.resolved[k].normal, c.resolved[k].normal);
            }
        }
    }
}

TEST(FaceReferences, TheFirstFaultAndTheReferencesBeforeIt)
{
    struct Case
    {
        const char* text;
        FaceFault fault;
        const char* faultText;
        std::size_t before;  // references read before the fault
    };
    const Case cases[] = {
        {"1 2 1/2/3/4", FaceFault::InvalidReference, "1/2/3/4", 2},
        {"1 2/x 3", FaceFault::InvalidReference, "2/x", 1},
        {"1 0 3", FaceFault::IndexOutOfRange, "0", 1},
        {"-0 1 2", FaceFault::IndexOutOfRange, "-0", 0},
        {"1 2147483648", FaceFault::IndexOutOfRange, "2147483648", 1},
        {"1 -2147483649", FaceFault::IndexOutOfRange, "-2147483649", 1},
        // Beyond the lists: a fault of resolving, found in the order of the references.
        {"1 11 3", FaceFault::IndexOutOfRange, "11", 1},
        {"1 -11 1/2/3/4", FaceFault::IndexOutOfRange, "-11", 1},
        {"1/6 2", FaceFault::IndexOutOfRange, "1/6", 0},
        {"1//5", FaceFault::IndexOutOfRange, "1//5", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const Parsed p = parse(c.text, SIZES);
        EXPECT_EQ(p.fault, c.fault);
        EXPECT_EQ(p.faultText, c.faultText);
        EXPECT_EQ(p.written.size(), c.before);
        EXPECT_EQ(p.resolved.size(), c.before);
    }
    // Reading alone does not know the lists: only the text's own faults.
    std::string padded = std::string("1 11 -11 1/2/3/4") + std::string(InputFile::PADDING, ' ');
    std::vector<ParsedReference> references;
    std::string_view faultText;
    EXPECT_EQ(readFaceReferences(std::string_view(padded.data(), 16), references, faultText),
              FaceFault::InvalidReference);
    EXPECT_EQ(references.size(), 3u);
    EXPECT_EQ(faultText, "1/2/3/4");
}

// A "p/t/n" whose t and n are read together when the text goes on far enough after it: the
// same numbers, form, text and faults as read one number after another, wherever it stands
// in the line (a reference at the text's end is followed by digits in the padding).
TEST(FaceReferences, TextureCoordinateAndNormalReadTogether)
{
    struct Case
    {
        const char* reference;
        FaceFault fault;
        FaceReference written;  // when fault is None
        bool canonical;
    };
    const Case cases[] = {
        {"1/2/3", FaceFault::None, {1, 2, 3}, true},
        {"7/12345678/87654321", FaceFault::None, {7, 12345678, 87654321}, true},
        {"7/123456789/2", FaceFault::None, {7, 123456789, 2}, true},
        {"7/2/123456789", FaceFault::None, {7, 2, 123456789}, true},
        {"-7/2/3", FaceFault::None, {-7, 2, 3}, true},
        {"7/-2/3", FaceFault::None, {7, -2, 3}, true},
        {"7/2/-3", FaceFault::None, {7, 2, -3}, true},
        {"7/02/3", FaceFault::None, {7, 2, 3}, false},
        {"7/2/03", FaceFault::None, {7, 2, 3}, false},
        {"7/2/3/", FaceFault::None, {7, 2, 3}, false},
        {"7/2/3x", FaceFault::None, {7, 2, 3}, false},
        {"7/2/3/4", FaceFault::InvalidReference, {}, false},
        {"7/2/0", FaceFault::IndexOutOfRange, {}, false},
        {"7/2//3", FaceFault::None, {7, 2, 3}, false},
        {"7//3", FaceFault::None, {7, 0, 3}, true},
        {"7/2", FaceFault::None, {7, 2, 0}, true},
    };
    for (const Case& c : cases)
        for (const std::string& tail : {std::string(" 1 2 3 4 5 6"), std::string()})
        {
            const std::string text = c.reference + tail;
            SCOPED_TRACE(text);
            const std::string padded = text + std::string(InputFile::PADDING, '7');
            std::vector<ParsedReference> references;
            std::string_view faultText;
            const FaceFault fault = readFaceReferences(std::string_view(padded.data(), text.size()),
                                                       references, faultText);
            EXPECT_EQ(fault, c.fault);
            if (c.fault != FaceFault::None)
            {
                EXPECT_TRUE(references.empty());
                EXPECT_EQ(faultText, c.reference);
                continue;
            }
            ASSERT_EQ(references.size(), tail.empty() ? 1u : 7u);
            const ParsedReference& r = references[0];
            EXPECT_EQ(r.text, c.reference);
            EXPECT_EQ(r.canonical, c.canonical);
            EXPECT_EQ(r.written.position, c.written.position);
            EXPECT_EQ(r.written.texCoord, c.written.texCoord);
            EXPECT_EQ(r.written.normal, c.written.normal);
        }
}

TEST(FaceReferences, DigitsBeyondTheTextAreNotRead)
{
    // The padding after the text holds digits: a number ends at the text's end.
    std::vector<ParsedReference> references;
    std::string_view faultText;
    const std::string padded = "1 2 3" + std::string(InputFile::PADDING, '9');
    ASSERT_EQ(readFaceReferences(std::string_view(padded.data(), 5), references, faultText),
              FaceFault::None);
    ASSERT_EQ(references.size(), 3u);
    EXPECT_EQ(references[2].written.position, 3);
    EXPECT_EQ(references[2].text, "3");
}

TEST(FaceReferences, Fan)
{
    struct Case
    {
        std::vector<std::uint32_t> corners, triangles;
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 4}, {0, 1, 2, 2, 3, 0, 3, 4, 0}},
        {{7, 8, 9}, {7, 8, 9}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::uint32_t> triangles(3 * (c.corners.size() - 2));
        FanWriter fan(triangles.data());
        for (std::uint32_t corner : c.corners)
            fan.add(corner);
        EXPECT_EQ(triangles, c.triangles);
    }
}
