// Crease-angle normal smoothing and vertex welding: the sharing rules on small shapes, the
// exact threshold, texture seams, what a model that breaks its own invariants gets, and a
// byte-for-byte comparison with a plain ordered-multimap, every-pair transcription of the
// rules on generated models.
#include "model/NormalSmoothingTestAccess.h"
#include "model/ObjModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace
{
const Vector3 O(0, 0, 0), X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);

// A model whose every corner has a vertex of its own, as a reader gives faces that spell
// their references differently: triangle t uses vertices 3t, 3t + 1, 3t + 2. Each vertex
// has its triangle's face normal; texture coordinates when given, one pair per corner.
void splitModel(ObjModel& model, const std::vector<Vector3>& corners,
                const std::vector<Vector2>& uv = {})
{
    for (std::size_t k = 0; k < corners.size(); ++k)
    {
        model.vertices.insert(model.vertices.end(), {corners[k].x, corners[k].y, corners[k].z});
        model.indices.push_back(static_cast<std::uint32_t>(k));
    }
    for (std::size_t t = 0; t + 2 < corners.size(); t += 3)
    {
        const Vector3 n = ObjModel::computeFaceNormal(corners[t], corners[t + 1], corners[t + 2]);
        model.faceNormals.push_back(n);
        for (int i = 0; i < 3; ++i)
            model.normals.insert(model.normals.end(), {n.x, n.y, n.z});
    }
    for (const Vector2& pair : uv)
        model.texCoords.insert(model.texCoords.end(), {pair.x, pair.y});
    model.addGroup("all");
    model.groups[0].indexCount = static_cast<int>(model.indices.size());
}

Vector3 normalOf(const ObjModel& model, std::uint32_t vertex)
{
    return {model.normals[3 * vertex], model.normals[3 * vertex + 1],
            model.normals[3 * vertex + 2]};
}

std::size_t vertexCount(const ObjModel& model)
{
    return model.vertices.size() / 3;
}

struct Geometry
{
    std::vector<float> vertices, normals, texCoords;
    std::vector<std::uint32_t> indices;
    bool operator==(const Geometry& b) const
    {
        return vertices == b.vertices && normals == b.normals && texCoords == b.texCoords &&
               indices == b.indices;
    }
};

Geometry geometryOf(const ObjModel& model)
{
    return {model.vertices, model.normals, model.texCoords, model.indices};
}

// Byte by byte, so that -0 and 0 (or two NaNs) count as what they are.
template <typename T> bool sameBytes(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool sameBytes(const Geometry& a, const Geometry& b)
{
    return sameBytes(a.vertices, b.vertices) && sameBytes(a.normals, b.normals) &&
           sameBytes(a.texCoords, b.texCoords) && sameBytes(a.indices, b.indices);
}

// What each corner (entry of indices) holds through its vertex.
struct CornerValues
{
    std::vector<float> positions, normals, texCoords;

    explicit CornerValues(const ObjModel& model)
    {
        for (const std::uint32_t v : model.indices)
        {
            positions.insert(positions.end(), &model.vertices[3 * v], &model.vertices[3 * v + 3]);
            normals.insert(normals.end(), &model.normals[3 * v], &model.normals[3 * v + 3]);
            if (!model.texCoords.empty())
                texCoords.insert(texCoords.end(), &model.texCoords[2 * v],
                                 &model.texCoords[2 * v + 2]);
        }
    }
    Vector3 position(std::size_t corner) const { return at(positions, corner); }
    Vector3 normal(std::size_t corner) const { return at(normals, corner); }

private:
    static Vector3 at(const std::vector<float>& values, std::size_t corner)
    {
        return {values[3 * corner], values[3 * corner + 1], values[3 * corner + 2]};
    }
};

// The corners (through their vertices) at one position all carry the same normal.
void expectOneNormalPerPosition(const CornerValues& corners)
{
    const std::size_t cornerCount = corners.positions.size() / 3;
    for (std::size_t a = 0; a < cornerCount; ++a)
    {
        for (std::size_t b = a + 1; b < cornerCount; ++b)
        {
            if (corners.position(a) == corners.position(b))
            {
                EXPECT_EQ(corners.normal(a), corners.normal(b)) << "corners " << a << ", " << b;
            }
        }
    }
}

// The per-corner work arrays exist only while an operation runs.
void expectCornersReleased()
{
    EXPECT_EQ(NormalSmoothingTestAccess::liveCornerSets(), 0u);
}

// Two triangles over the edge P-Q at the origin: the first in the plane z = 0, the second
// in x = 0 (face normals (0, 0, 1) and (1, 0, 0), exactly at a right angle).
void rightAngle(ObjModel& model)
{
    splitModel(model, {O, X, Y, O, Y, Z});
}

// The rules written out with an ordered multimap and the comparison of every pair, as the
// straightforward version of both operations; the zero-sum fallback included.
void referenceRebuild(ObjModel& model, bool smooth, float angleDegrees)
{
    const std::size_t cornerCount = model.indices.size();
    std::vector<Vector3> cornerVertices, cornerNormals;
    std::vector<Vector2> cornerTexCoords;
    std::multimap<Vector3, unsigned int> byPosition;
    for (std::size_t k = 0; k < cornerCount; ++k)
    {
        const std::uint32_t v = model.indices[k];
        cornerVertices.emplace_back(model.vertices[3 * v], model.vertices[3 * v + 1],
                                    model.vertices[3 * v + 2]);
        byPosition.insert({cornerVertices.back(), static_cast<unsigned int>(k)});
        cornerNormals.push_back(normalOf(model, v));
        if (!model.texCoords.empty())
            cornerTexCoords.emplace_back(model.texCoords[2 * v], model.texCoords[2 * v + 1]);
    }
    std::map<unsigned int, unsigned int> share;
    for (unsigned int k = 0; k < cornerCount; ++k)
        share[k] = k;
    std::map<unsigned int, Vector3> smoothedNormals;  // corner -> normal of its new vertex

    for (auto run = byPosition.begin(); run != byPosition.end();
         run = byPosition.upper_bound(run->first))
    {
        std::vector<unsigned int> list;
        for (auto it = run; it != byPosition.end() && !(run->first < it->first); ++it)
            list.push_back(it->second);
        if (smooth)
        {
            const float threshold =
                static_cast<float>(std::cos(static_cast<double>(angleDegrees * 0.017453289f)));
            const unsigned int r = list[0];
            const Vector3 nr = model.faceNormals[r / 3];
            Vector3 sum = nr;
            // The corners within the angle that keep a vertex: the reference, and the first
            // of every other texture coordinate among them.
            std::vector<unsigned int> keepers = {r};
            for (std::size_t i = 1; i < list.size(); ++i)
            {
                const Vector3 nm = model.faceNormals[list[i] / 3];
                if (nr.x * nm.x + nr.y * nm.y + nr.z * nm.z > threshold)
                {
                    sum = sum + nm;
                    share[list[i]] = list[i];
                    for (unsigned int keeper : keepers)
                    {
                        if (cornerTexCoords.empty() ||
                            (cornerTexCoords[keeper].x == cornerTexCoords[list[i]].x &&
                             cornerTexCoords[keeper].y == cornerTexCoords[list[i]].y))
                        {
                            share[list[i]] = keeper;
                            break;
                        }
                    }
                    if (share[list[i]] == list[i])
                        keepers.push_back(list[i]);
                }
            }
            const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
            for (unsigned int keeper : keepers)
                smoothedNormals[keeper] = length > 0.0f ? sum * (1.0f / length) : nr;
        }
        else
        {
            const bool withTexCoords = cornerTexCoords.size() == cornerCount;
            for (std::size_t p = 0; p + 1 < list.size(); ++p)
            {
                for (std::size_t i = p + 1; i < list.size(); ++i)
                {
                    const unsigned int u = list[p], c = list[i];
                    if (cornerNormals[c] == cornerNormals[u] &&
                        (!withTexCoords || cornerTexCoords[c] == cornerTexCoords[u]) &&
                        share[c] == c)
                        share[c] = u;
                }
            }
        }
    }
    if (smooth)
    {
        // A corner outside every reference's angle keeps its face normal.
        for (std::size_t k = 0; k < cornerCount; ++k)
        {
            const auto smoothed = smoothedNormals.find(static_cast<unsigned int>(k));
            cornerNormals[k] =
                smoothed == smoothedNormals.end() ? model.faceNormals[k / 3] : smoothed->second;
        }
    }

    model.vertices.clear();
    model.normals.clear();
    model.texCoords.clear();
    model.indices.clear();
    std::map<unsigned int, std::uint32_t> newNumber;
    for (unsigned int c = 0; c < cornerCount; ++c)
    {
        if (share[c] != c)
        {
            model.indices.push_back(newNumber[share[c]]);
            continue;
        }
        model.vertices.insert(model.vertices.end(),
                              {cornerVertices[c].x, cornerVertices[c].y, cornerVertices[c].z});
        model.normals.insert(model.normals.end(),
                             {cornerNormals[c].x, cornerNormals[c].y, cornerNormals[c].z});
        newNumber[c] = static_cast<std::uint32_t>(model.vertices.size() / 3 - 1);
        model.indices.push_back(newNumber[c]);
        if (!cornerTexCoords.empty())
            model.texCoords.insert(model.texCoords.end(),
                                   {cornerTexCoords[c].x, cornerTexCoords[c].y});
    }
}

// Triangles over a small pool of positions (0 and -0 among them), so that many corners
// meet; normals and texture coordinates from small pools, so that many agree. Vertex
// numbers are partly shared, partly one per corner, and a few vertices stay unused.
void generatedModel(ObjModel& model, unsigned int seed, std::size_t triangleCount,
                    bool withTexCoords)
{
    std::mt19937 random(seed);
    const std::vector<Vector3> pool = {{0, 0, 0},   {-0.0f, 0, -0.0f}, {1, 0, 0}, {0, 1, 0},
                                       {1, 1, 0},   {0, 0, 1},         {1, 0, 1}, {0.5f, 2, -1},
                                       {-1, -1, 2}, {2, 0.25f, 0}};
    const std::vector<Vector3> normalPool = {X, Y, Z, {-0.0f, 0, 1}, {0.6f, 0.8f, 0}};
    const std::vector<Vector2> uvPool = {{0, 0}, {1, 0}, {0.5f, 0.5f}, {-0.0f, 0}};
    auto addVertex = [&](const Vector3& p) {
        const Vector3& n = normalPool[random() % normalPool.size()];
        model.vertices.insert(model.vertices.end(), {p.x, p.y, p.z});
        model.normals.insert(model.normals.end(), {n.x, n.y, n.z});
        if (withTexCoords)
        {
            const Vector2& uv = uvPool[random() % uvPool.size()];
            model.texCoords.insert(model.texCoords.end(), {uv.x, uv.y});
        }
        return static_cast<std::uint32_t>(vertexCount(model) - 1);
    };
    for (const Vector3& p : pool)  // one shared vertex per position, some never used
        addVertex(p);
    while (model.faceNormals.size() < triangleCount)
    {
        const std::size_t a = random() % pool.size(), b = random() % pool.size(),
                          c = random() % pool.size();
        const Vector3 n = ObjModel::computeFaceNormal(pool[a], pool[b], pool[c]);
        if (std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z))
            continue;  // zero area
        for (std::size_t corner : {a, b, c})
            model.indices.push_back(random() % 2 == 0 ? static_cast<std::uint32_t>(corner)
                                                      : addVertex(pool[corner]));
        model.faceNormals.push_back(n);
    }
}
}  // namespace

TEST(NormalSmoothing, CoplanarTrianglesShareTheirEdge)
{
    ObjModel model;
    splitModel(model, {O, X, Y, Y, X, {1, 1, 0}});
    model.smoothNormals(30.0f);
    EXPECT_EQ(vertexCount(model), 4u);
    EXPECT_EQ(model.normals.size(), 12u);
    EXPECT_EQ(model.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}));
    for (std::uint32_t v = 0; v < 4; ++v)
        EXPECT_EQ(normalOf(model, v), Z);
    // Groups, face normals and the box are not touched.
    EXPECT_EQ(model.groups[0].indexCount, 6);
    EXPECT_EQ(model.faceNormals.size(), 2u);
    expectCornersReleased();

    // At 0 degrees the threshold is cos 0 = 1, which equal normals do not exceed.
    ObjModel flat;
    splitModel(flat, {O, X, Y, Y, X, {1, 1, 0}});
    flat.smoothNormals(0.0f);
    EXPECT_EQ(vertexCount(flat), 6u);
}

TEST(NormalSmoothing, CreaseAngleDecidesARightAngle)
{
    const float half = 0.70710677f;
    struct Case
    {
        const char* what;
        float angleDegrees;
        std::size_t vertices;
    };
    const Case cases[] = {
        {"45: cos 90 is not above cos 45", 45.0f, 6},
        // 90 times the factor lies a little below pi / 2, so the threshold is just above
        // 0 and a right angle stays apart; with pi / 180 itself it would merge.
        {"exactly 90 stays apart", 90.0f, 6},
        {"100 merges", 100.0f, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ObjModel model;
        rightAngle(model);
        model.smoothNormals(c.angleDegrees);
        ASSERT_EQ(vertexCount(model), c.vertices);
        if (c.vertices == 6)
        {
            EXPECT_EQ(model.indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
            EXPECT_EQ(normalOf(model, 0), Z);
            EXPECT_EQ(normalOf(model, 3), X);
            EXPECT_EQ(normalOf(model, 2), Z);
            EXPECT_EQ(normalOf(model, 4), X);
        }
        else
        {
            // O and Y are shared; their vertex takes the normalised sum.
            EXPECT_EQ(model.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
            EXPECT_EQ(normalOf(model, 0), Vector3(half, 0, half));
            EXPECT_EQ(normalOf(model, 2), Vector3(half, 0, half));
            EXPECT_EQ(normalOf(model, 1), Z);  // alone at its position: its own face
            EXPECT_EQ(normalOf(model, 3), X);
        }
    }
}

TEST(NormalSmoothing, EqualNormalsIsNotEnoughWithoutTheReference)
{
    // One triangle in x = 0 first, then two in z = 0; all three meet at O. The later two
    // fail against the first (the reference) and are not compared with each other.
    ObjModel model;
    splitModel(model, {O, Y, Z, O, X, Y, O, {0, -1, 0}, X});
    model.smoothNormals(30.0f);
    const std::vector<std::uint32_t>& indices = model.indices;
    EXPECT_NE(indices[0], indices[3]);
    EXPECT_NE(indices[0], indices[6]);
    EXPECT_NE(indices[3], indices[6]);
    EXPECT_EQ(normalOf(model, indices[0]), X);
    EXPECT_EQ(normalOf(model, indices[3]), Z);
    EXPECT_EQ(normalOf(model, indices[6]), Z);
    EXPECT_EQ(indices[4], indices[8]);  // X: both in z = 0, the first is the reference
    EXPECT_EQ(vertexCount(model), 8u);
}

TEST(NormalSmoothing, SmoothingKeepsTextureSeams)
{
    // Two coplanar triangles over the edge X-Y: Y agrees in its texture coordinate, X does
    // not (a seam). X keeps two vertices, each with its own coordinate and the shared normal.
    const std::vector<Vector2> uv = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0.5f}, {1, 1}};
    ObjModel model;
    splitModel(model, {O, X, Y, Y, X, {1, 1, 0}}, uv);
    model.faceNormals[1] = Vector3(0, 0.6f, 0.8f);  // tilted, so the sum is not either face's
    model.smoothNormals(60.0f);
    ASSERT_EQ(vertexCount(model), 5u);
    EXPECT_EQ(model.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 3, 4}));
    EXPECT_EQ(model.texCoords, (std::vector<float>{0, 0, 1, 0, 0, 1, 1, 0.5f, 1, 1}));
    const Vector3 smoothed = (Z + Vector3(0, 0.6f, 0.8f)).normalize();
    EXPECT_EQ(normalOf(model, 1), smoothed);
    EXPECT_EQ(normalOf(model, 3), smoothed);
    EXPECT_EQ(normalOf(model, 2), smoothed);
    EXPECT_EQ(normalOf(model, 0), Z);  // alone at its position
}

// A closed cylinder side of `segments` quads around the z axis, indexed as a reader makes
// it from "f p/t" lines: one vertex per pair of position and texture coordinate. u runs
// from 0 to 1 around, so the positions at angle 0 carry u = 0 and u = 1: the seam.
void uvCylinder(ObjModel& model, std::uint32_t segments)
{
    const float pi = 3.14159265f;
    for (std::uint32_t ring = 0; ring < 2; ++ring)
    {
        for (std::uint32_t i = 0; i <= segments; ++i)
        {
            const float angle =
                2.0f * pi * static_cast<float>(i % segments) / static_cast<float>(segments);
            model.vertices.insert(model.vertices.end(),
                                  {std::cos(angle), std::sin(angle), static_cast<float>(ring)});
            model.texCoords.insert(
                model.texCoords.end(),
                {static_cast<float>(i) / static_cast<float>(segments), static_cast<float>(ring)});
        }
    }
    const std::uint32_t top = segments + 1;
    for (std::uint32_t i = 0; i < segments; ++i)
    {
        const std::uint32_t quad[] = {i, i + 1, top + i + 1, top + i};
        for (const std::uint32_t corner : {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]})
            model.indices.push_back(corner);
    }
    for (std::size_t t = 0; t < model.indices.size(); t += 3)
    {
        const std::uint32_t* corner = &model.indices[t];
        auto position = [&](std::uint32_t v) {
            return Vector3(model.vertices[3 * v], model.vertices[3 * v + 1],
                           model.vertices[3 * v + 2]);
        };
        model.faceNormals.push_back(ObjModel::computeFaceNormal(
            position(corner[0]), position(corner[1]), position(corner[2])));
    }
    // Flat vertex normals, as a file without "vn" lines gets them.
    model.normals.resize(model.vertices.size());
    model.addGroup("side");
    model.groups[0].indexCount = static_cast<int>(model.indices.size());
}

TEST(NormalSmoothing, ACylinderKeepsItsTextureSeam)
{
    const std::uint32_t segments = 16;  // 22.5 degrees between neighbouring faces
    ObjModel model;
    uvCylinder(model, segments);
    const CornerValues asBuilt(model);
    model.smoothNormals(60.0f);

    // Both columns of the seam survive: one vertex per position and coordinate, as built.
    EXPECT_EQ(vertexCount(model), 2u * (segments + 1));
    EXPECT_EQ(CornerValues(model).texCoords, asBuilt.texCoords);
    EXPECT_EQ(CornerValues(model).positions, asBuilt.positions);
    // Smooth all round, across the seam too, and pointing away from the axis.
    const CornerValues smoothed(model);
    expectOneNormalPerPosition(smoothed);
    for (std::size_t k = 0; k < model.indices.size(); ++k)
    {
        const Vector3 p = smoothed.position(k);
        EXPECT_GT(smoothed.normal(k).dot(Vector3(p.x, p.y, 0)), 0.99f);
    }

    // Without texture coordinates there is no seam: one vertex per position.
    ObjModel plain;
    uvCylinder(plain, segments);
    plain.texCoords.clear();
    plain.smoothNormals(60.0f);
    EXPECT_EQ(vertexCount(plain), 2u * segments);
}

TEST(NormalSmoothing, AnExportedCubeKeepsItsTextureSeams)
{
    // The cube as a modelling tool exports it: 8 positions, 14 texture coordinates laid out
    // as an unfolded box, flat "vn" per face. At 135 degrees every cube corner is smooth.
    struct Case
    {
        float angleDegrees;
        bool withTexCoords;
        std::size_t vertices;
    };
    const Case cases[] = {
        {135.0f, true, 14},  // one vertex per position and texture coordinate
        {135.0f, false, 8},  // without coordinates, one per position
        // Flat: the reference face's corners merge; the other faces' corners there fail the
        // reference and keep a vertex each, even two of one face.
        {45.0f, true, 33},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.angleDegrees << " degrees, texture coordinates " << c.withTexCoords);
        ObjModel model;
        ASSERT_TRUE(model.read((std::string(FIXTURE_DIR) + "/exported_cube.obj").c_str()));
        ASSERT_EQ(vertexCount(model), 24u);  // one per face corner: "f p/t/n", flat normals
        if (!c.withTexCoords)
            model.texCoords.clear();
        const CornerValues asRead(model);
        model.smoothNormals(c.angleDegrees);
        EXPECT_EQ(vertexCount(model), c.vertices);
        const CornerValues smoothed(model);
        EXPECT_EQ(smoothed.positions, asRead.positions);
        EXPECT_EQ(smoothed.texCoords, asRead.texCoords);
        if (c.angleDegrees < 90.0f)
            continue;
        expectOneNormalPerPosition(smoothed);  // smooth across the seams too
    }
}

TEST(NormalSmoothing, TextureCoordinatesThatAgreeChangeNothing)
{
    // One texture coordinate per position: no corner differs from the others at its
    // position, so smoothing merges byte for byte as without coordinates (which
    // AgreesWithTheStraightforwardRulesOnGeneratedModels holds to the rules, byte for byte).
    for (unsigned int seed = 1; seed <= 4; ++seed)
    {
        for (float angle : {30.0f, 90.0f, 180.0f})
        {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", angle " << angle);
            ObjModel plain;
            generatedModel(plain, seed, 200, false);
            plain.smoothNormals(angle);

            ObjModel textured;
            generatedModel(textured, seed, 200, false);
            for (std::size_t v = 0; v < vertexCount(textured); ++v)
                textured.texCoords.insert(textured.texCoords.end(),
                                          {textured.vertices[3 * v] + textured.vertices[3 * v + 2],
                                           textured.vertices[3 * v + 1]});
            textured.smoothNormals(angle);
            Geometry withoutTexCoords = geometryOf(textured);
            EXPECT_EQ(withoutTexCoords.texCoords.size(), 2 * vertexCount(textured));
            withoutTexCoords.texCoords.clear();
            EXPECT_TRUE(sameBytes(withoutTexCoords, geometryOf(plain)));
        }
    }
}

TEST(NormalSmoothing, WeldingKeepsTextureSeamsApartOnlyWhenThereAreCoordinates)
{
    const std::vector<Vector2> uv = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0.5f}, {1, 1}};
    ObjModel textured;
    splitModel(textured, {O, X, Y, Y, X, {1, 1, 0}}, uv);
    textured.weldVertices();
    // Y agrees in every value and merges; X differs in its texture coordinate.
    EXPECT_EQ(textured.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 3, 4}));
    EXPECT_EQ(textured.texCoords, (std::vector<float>{0, 0, 1, 0, 0, 1, 1, 0.5f, 1, 1}));

    ObjModel plain;
    splitModel(plain, {O, X, Y, Y, X, {1, 1, 0}});
    plain.weldVertices();
    EXPECT_EQ(plain.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}));
    EXPECT_TRUE(plain.texCoords.empty());
}

TEST(NormalSmoothing, WeldingKeepsDifferentNormalsApartAndRenumbersByFirstCorner)
{
    ObjModel model;
    rightAngle(model);
    const Geometry before = geometryOf(model);
    model.weldVertices();  // every corner differs from the others at its position
    EXPECT_EQ(geometryOf(model), before);

    // Vertices listed backwards come out in the order of their first corner.
    ObjModel reversed;
    reversed.vertices = {0, 1, 0, 1, 0, 0, 0, 0, 0};
    reversed.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    reversed.texCoords = {0, 1, 1, 0, 0, 0};
    reversed.indices = {2, 1, 0};
    reversed.faceNormals = {Z};
    reversed.weldVertices();
    EXPECT_EQ(reversed.vertices, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    EXPECT_EQ(reversed.texCoords, (std::vector<float>{0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(reversed.indices, (std::vector<std::uint32_t>{0, 1, 2}));
    expectCornersReleased();
}

TEST(NormalSmoothing, UnusedVerticesAreDropped)
{
    for (bool smooth : {true, false})
    {
        SCOPED_TRACE(smooth ? "smoothNormals" : "weldVertices");
        ObjModel model;
        splitModel(model, {O, X, Y});
        model.vertices.insert(model.vertices.begin(), {9, 9, 9});  // vertex 0, unused
        model.normals.insert(model.normals.begin(), {1, 0, 0});
        model.indices = {1, 2, 3};
        if (smooth)
            model.smoothNormals(30.0f);
        else
            model.weldVertices();
        EXPECT_EQ(model.vertices, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
        EXPECT_EQ(model.normals.size(), 9u);
        EXPECT_EQ(model.indices, (std::vector<std::uint32_t>{0, 1, 2}));
    }
}

TEST(NormalSmoothing, PositionsCompareExactly)
{
    // -0 and 0 are one coordinate; 1 and the float after it are two; NaN meets nothing.
    const float nan = std::nanf("");
    const float next = std::nextafter(1.0f, 2.0f);
    ObjModel model;
    splitModel(model,
               {{-0.0f, 0, 0}, X, Y, O, {0, -1, 0}, X, {nan, 0, 0}, {next, 0, 0}, {1, 1, 0}});
    model.faceNormals[2] = Z;  // the NaN corner's own face normal is NaN
    model.smoothNormals(30.0f);
    const std::vector<std::uint32_t>& indices = model.indices;
    EXPECT_EQ(indices[0], indices[3]);  // -0 meets 0
    EXPECT_EQ(indices[1], indices[5]);  // X meets X
    EXPECT_NE(indices[7], indices[1]);  // the next float does not
    EXPECT_EQ(vertexCount(model), 7u);

    ObjModel twoNaNs;
    splitModel(twoNaNs, {{nan, 0, 0}, X, Y, {nan, 0, 0}, Y, X});
    twoNaNs.normals.assign(18, 0.0f);
    twoNaNs.weldVertices();
    EXPECT_NE(twoNaNs.indices[0], twoNaNs.indices[3]);
    EXPECT_EQ(twoNaNs.indices[1], twoNaNs.indices[5]);
}

TEST(NormalSmoothing, CancellingNormalsKeepTheReferenceFace)
{
    // Three faces 120 degrees apart around O sum to exactly zero; at 170 degrees all
    // merge, and dividing by the zero length would make the normal NaN.
    ObjModel model;
    splitModel(model, {O, X, Y, O, Y, Z, O, Z, X});
    model.faceNormals = {{1, 0, 0}, {-0.5f, 0.8660254f, 0}, {-0.5f, -0.8660254f, 0}};
    model.smoothNormals(170.0f);
    EXPECT_EQ(model.indices[0], model.indices[3]);
    EXPECT_EQ(model.indices[0], model.indices[6]);
    EXPECT_EQ(normalOf(model, model.indices[0]), X);
}

TEST(NormalSmoothing, RebuildEmptiesTheDrawArray)
{
    for (bool smooth : {true, false})
    {
        SCOPED_TRACE(smooth ? "smoothNormals" : "weldVertices");
        ObjModel model;
        splitModel(model, {O, X, Y, Y, X, {1, 1, 0}});
        ASSERT_NE(model.getInterleavedVertices(), nullptr);
        ASSERT_EQ(model.interleavedVertices.size(), 36u);
        if (smooth)
            model.smoothNormals(30.0f);
        else
            model.weldVertices();
        EXPECT_TRUE(model.interleavedVertices.empty());
        EXPECT_EQ(model.interleavedStride, 0);
        // The next request draws the new vertices: four of them, which indices address.
        ASSERT_NE(model.getInterleavedVertices(), nullptr);
        EXPECT_EQ(model.interleavedVertices.size(), 24u);
        EXPECT_EQ(model.interleavedStride, 24);
    }
}

TEST(NormalSmoothing, ModelsThatBreakTheirInvariantsAreLeftAsTheyAre)
{
    struct Case
    {
        const char* what;
        void (*breakIt)(ObjModel&);
        bool smoothChanges, weldChanges;
    };
    const Case cases[] = {
        {"no triangle", [](ObjModel& m) { m.indices.clear(); }, false, false},
        {"an index past the vertices", [](ObjModel& m) { m.indices[4] = 6; }, false, false},
        {"half a triangle at the end", [](ObjModel& m) { m.indices.push_back(0); }, false, false},
        {"one face normal short", [](ObjModel& m) { m.faceNormals.pop_back(); }, false, true},
        // Smoothing replaces the vertex normals and needs none; welding compares them.
        {"one normal short", [](ObjModel& m) { m.normals.resize(15); }, true, false},
        {"no normals", [](ObjModel& m) { m.normals.clear(); }, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (bool smooth : {true, false})
        {
            SCOPED_TRACE(smooth ? "smoothNormals" : "weldVertices");
            ObjModel model;
            splitModel(model, {O, X, Y, Y, X, {1, 1, 0}});
            c.breakIt(model);
            const Geometry before = geometryOf(model);
            model.getInterleavedVertices();
            const std::vector<float> drawArray = model.interleavedVertices;
            if (smooth)
                model.smoothNormals(30.0f);
            else
                model.weldVertices();
            const bool changes = smooth ? c.smoothChanges : c.weldChanges;
            if (changes)
            {
                EXPECT_EQ(vertexCount(model), 4u);
                EXPECT_EQ(model.normals.size(), 12u);
            }
            else
            {
                EXPECT_EQ(geometryOf(model), before);
                EXPECT_EQ(model.interleavedVertices, drawArray);
            }
            expectCornersReleased();
        }
    }
}

TEST(NormalSmoothing, TextureCoordinatesShortOfTheVerticesAreDropped)
{
    for (bool smooth : {true, false})
    {
        SCOPED_TRACE(smooth ? "smoothNormals" : "weldVertices");
        ObjModel model;
        splitModel(model, {O, X, Y, Y, X, {1, 1, 0}});
        model.texCoords = {0, 0, 1, 0, 0, 1, 0, 1, 1, 0};  // five pairs for six vertices
        if (smooth)
            model.smoothNormals(30.0f);
        else
            model.weldVertices();
        EXPECT_EQ(vertexCount(model), 4u);
        EXPECT_TRUE(model.texCoords.empty());
    }
}

TEST(NormalSmoothing, AgreesWithTheStraightforwardRulesOnGeneratedModels)
{
    for (unsigned int seed = 1; seed <= 6; ++seed)
    {
        for (bool withTexCoords : {false, true})
        {
            SCOPED_TRACE(testing::Message()
                         << "seed " << seed << ", texture coordinates " << withTexCoords);
            for (float angle : {0.0f, 30.0f, 45.0f, 89.9f, 90.0f, 100.0f, 150.0f, 180.0f})
            {
                SCOPED_TRACE(angle);
                ObjModel model;
                generatedModel(model, seed, 200, withTexCoords);
                ObjModel expected;
                generatedModel(expected, seed, 200, withTexCoords);
                model.smoothNormals(angle);
                referenceRebuild(expected, true, angle);
                ASSERT_TRUE(sameBytes(geometryOf(model), geometryOf(expected)));

                // Welding the smoothed model finds many equal normals to merge.
                model.weldVertices();
                referenceRebuild(expected, false, 0.0f);
                ASSERT_TRUE(sameBytes(geometryOf(model), geometryOf(expected)));
            }
            ObjModel model;
            generatedModel(model, seed, 200, withTexCoords);
            ObjModel expected;
            generatedModel(expected, seed, 200, withTexCoords);
            model.weldVertices();
            referenceRebuild(expected, false, 0.0f);
            ASSERT_TRUE(sameBytes(geometryOf(model), geometryOf(expected)));
        }
    }
}

TEST(NormalSmoothing, WeldingAPositionSharedByThousandsOfCorners)
{
    // A fan of 3000 triangles around O, each with vertices of its own and a normal from a
    // pool of five, two of which (0 and -0 in x) agree: O holds 3000 corners, four groups.
    const Vector3 normalPool[] = {X, Y, Z, {-0.0f, 0, 1}, {0.6f, 0.8f, 0}};
    ObjModel model;
    for (std::uint32_t t = 0; t < 3000; ++t)
    {
        const Vector3& n = normalPool[t % 5];
        const float angle = static_cast<float>(t) * 0.002f;
        const Vector3 corners[] = {O,
                                   {std::cos(angle), std::sin(angle), 0},
                                   {std::cos(angle + 0.001f), std::sin(angle + 0.001f), 0}};
        for (const Vector3& p : corners)
        {
            model.indices.push_back(static_cast<std::uint32_t>(vertexCount(model)));
            model.vertices.insert(model.vertices.end(), {p.x, p.y, p.z});
            model.normals.insert(model.normals.end(), {n.x, n.y, n.z});
            model.texCoords.insert(model.texCoords.end(), {0.25f, 0.5f});
        }
        model.faceNormals.push_back(n);
    }
    ObjModel expected;
    expected.vertices = model.vertices;
    expected.normals = model.normals;
    expected.texCoords = model.texCoords;
    expected.indices = model.indices;
    expected.faceNormals = model.faceNormals;

    model.weldVertices();
    referenceRebuild(expected, false, 0.0f);
    EXPECT_EQ(geometryOf(model), geometryOf(expected));
    std::size_t atOrigin = 0;
    for (std::size_t v = 0; v < vertexCount(model); ++v)
        atOrigin += model.vertices[3 * v] == 0.0f && model.vertices[3 * v + 1] == 0.0f;
    EXPECT_EQ(atOrigin, 4u);
}
