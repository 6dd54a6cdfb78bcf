// Writing with exact numbers: read, write, read gives the arrays of the first read back bit
// for bit, on generated models of awkward floats; the default stays six digits.
#include "ReaderTestSupport.h"
#include "model/ObjModel.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>

namespace
{

std::string shortest(float value)
{
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// A float of any finite bit pattern, a denormal, a zero of either sign, or a value near 1.
float awkwardFloat(std::mt19937& random)
{
    std::uint32_t bits = static_cast<std::uint32_t>(random());
    float value;
    switch (random() % 6)
    {
    case 0:
        bits &= 0x807FFFFFu;  // denormal
        break;
    case 1:
        bits &= 0x80000000u;  // 0 or -0
        break;
    case 2:
        return std::uniform_real_distribution<float>(-1.0f, 1.0f)(random);
    case 3:
        return std::uniform_real_distribution<float>(0.0f, 1.0f)(random) * 1e-3f + 0.999f;
    default:
        break;
    }
    std::memcpy(&value, &bits, sizeof value);
    return std::isfinite(value) ? value : 0.1f;
}

// A model whose every vertex is distinct: one "v", "vt" and "vn" line per face corner,
// written in the shortest text, with colours when asked.
std::string generatedModel(unsigned seed, bool withColors)
{
    std::mt19937 random(seed);
    std::string text;
    const int triangles = 300;
    for (int k = 0; k < 3 * triangles; ++k)
    {
        text += "v " + shortest(awkwardFloat(random)) + " " + shortest(awkwardFloat(random)) + " " +
                shortest(awkwardFloat(random));
        if (withColors)
            for (int c = 0; c < 3; ++c)
                text += " " + shortest(awkwardFloat(random));
        text += "\nvt " + shortest(awkwardFloat(random)) + " " + shortest(awkwardFloat(random));
        // Normals of sensible length: the reader normalises them; a zero one takes a face
        // normal instead.
        text += "\nvn " + shortest(awkwardFloat(random) + 2.0f) + " " +
                shortest(awkwardFloat(random)) + " " + shortest(awkwardFloat(random)) + "\n";
    }
    for (int t = 0; t < triangles; ++t)
    {
        text += t % 50 == 0 ? "g part" + std::to_string(t) + "\n" : "";
        text += "f";
        for (int c = 1; c <= 3; ++c)
        {
            const std::string n = std::to_string(3 * t + c);
            text += " " + n + "/" + n + "/" + n;
        }
        text += "\n";
    }
    return text;
}

}  // namespace

TEST(ExactNumbers, ReadWriteReadGivesTheSameArraysBitForBit)
{
    for (unsigned seed : {1u, 2u, 3u, 4u})
        for (bool withColors : {false, true})
        {
            SCOPED_TRACE("seed " + std::to_string(seed) + (withColors ? ", colours" : ""));
            ObjModel first;
            ASSERT_TRUE(first.readFromMemory(generatedModel(seed, withColors), "gen.obj"));
            ASSERT_EQ(first.vertices.size(), 2700u);
            ObjWriteOptions options;
            options.texCoords = true;
            options.exactNumbers = true;
            std::ostringstream text;
            ASSERT_TRUE(first.write(text, nullptr, "", options));
            ObjModel second;
            ASSERT_TRUE(second.readFromMemory(text.str(), "gen.obj"));
            EXPECT_TRUE(sameBytes(second.vertices, first.vertices));
            EXPECT_TRUE(sameBytes(second.normals, first.normals));
            EXPECT_TRUE(sameBytes(second.texCoords, first.texCoords));
            EXPECT_TRUE(sameBytes(second.colors, first.colors));
            EXPECT_TRUE(sameBytes(second.faceNormals, first.faceNormals));
            EXPECT_EQ(second.indices, first.indices);
        }
}

TEST(ExactNumbers, ShortestTextAndTheDefaultOfSixDigits)
{
    ObjModel model;
    ASSERT_TRUE(model.readFromMemory("v 0.1 -0 1e-45\nv 1.0000001 0 123456789\nv 0 1 0\n"
                                     "f 1 2 3\n",
                                     "m.obj"));
    ObjWriteOptions exact;
    exact.exactNumbers = true;
    std::ostringstream exactText, defaultText;
    ASSERT_TRUE(model.write(exactText, nullptr, "", exact));
    ASSERT_TRUE(model.write(defaultText, nullptr, "", {}));
    EXPECT_NE(exactText.str().find("\nv 0.1 -0 1e-45\nv 1.0000001 0 123456792\n"),
              std::string::npos)
        << exactText.str();
    EXPECT_NE(defaultText.str().find("\nv 0.1 -0 1.4013e-45\nv 1 0 1.23457e+08\n"),
              std::string::npos)
        << defaultText.str();

    // The file writer takes the same option, and the libraries' numbers follow it too.
    TempDir folder;
    model.materials.emplace_back("m");
    model.materials.back().diffuse[0] = 0.1f + 1e-8f;
    ASSERT_TRUE(model.write((folder.path() + "x.obj").c_str(), exact));
    EXPECT_NE(readTextFile(folder.path() + "x.obj").find("v 1.0000001 0 123456792"),
              std::string::npos);
    EXPECT_NE(readTextFile(folder.path() + "x.mtl").find("Kd " + shortest(0.1f + 1e-8f) + " 1 1"),
              std::string::npos);
}
