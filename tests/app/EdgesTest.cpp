// The edge analysis: the cases it must get right, and its identity with the plain scan it
// replaced (tests/support/PlainEdgeScan.h) on meshes made to trip a hash index: shared,
// duplicated, open, non-manifold and zero-area faces, -0 against 0, and NaN coordinates.
#include "app/Edges.h"

#include "model/ObjModel.h"
#include "tests/support/PlainEdgeScan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
const float NAN_VALUE = std::numeric_limits<float>::quiet_NaN();

struct Mesh
{
    std::vector<Vector3> positions;
    // Corner numbers, three per triangle, and where each group starts (in triangles).
    std::vector<unsigned int> corners;
    std::vector<int> groupStarts = {0};
};

// Fills an ObjModel the way the reader leaves one: vertices, indices, groups.
void load(ObjModel& target, const Mesh& mesh)
{
    target.clear();
    for (const Vector3& p : mesh.positions)
        target.vertices.insert(target.vertices.end(), {p.x, p.y, p.z});
    const int triangleCount = static_cast<int>(mesh.corners.size() / 3);
    for (std::size_t g = 0; g < mesh.groupStarts.size(); ++g)
    {
        const int first = mesh.groupStarts[g];
        const int last = g + 1 < mesh.groupStarts.size() ? mesh.groupStarts[g + 1] : triangleCount;
        target.addGroup("g" + std::to_string(g));
        target.indices.insert(target.indices.end(), mesh.corners.begin() + 3 * first,
                              mesh.corners.begin() + 3 * last);
    }
    if (!target.groups.empty())
        target.groups.back().indexCount =
            static_cast<int>(target.indices.size()) - target.groups.back().indexOffset;
}

struct Analysis
{
    std::vector<Edge> edges, hardEdges;
    std::string console;
};

// countEdges gives the sizes of the lists and the lines they write, without the lists, on
// any number of threads: one, and a few or many that split even a small mesh's positions
// among them.
void expectCountsAgree(const ObjModel& source, const Analysis& lists, float thresholdDegrees)
{
    std::ostringstream triangles;
    const std::size_t triangleCount = buildTriangles(source, triangles).size();
    for (unsigned threads : {1u, 3u, 16u})
    {
        SCOPED_TRACE("threads " + std::to_string(threads));
        std::ostringstream console;
        const EdgeCounts counts = countEdges(source, thresholdDegrees, console, threads);
        EXPECT_EQ(counts.edges, lists.edges.size());
        EXPECT_EQ(counts.hardEdges, lists.hardEdges.size());
        EXPECT_EQ(counts.triangles, triangleCount);
        EXPECT_EQ(console.str(), lists.console);
    }
}

Analysis analyse(const Mesh& mesh, float thresholdDegrees = 70)
{
    ObjModel source;
    load(source, mesh);
    Analysis result;
    std::ostringstream console;
    buildEdges(source, result.edges, console);
    selectHardEdges(result.edges, result.hardEdges, thresholdDegrees, console);
    result.console = console.str();
    expectCountsAgree(source, result, thresholdDegrees);
    return result;
}

// Bit for bit, so that -0 against 0 and the NaN of an angle count as well.
void expectSameEdges(const std::vector<Edge>& actual, const std::vector<Edge>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ(std::memcmp(&actual[i], &expected[i], sizeof(Edge)), 0) << "edge " << i;
}

void expectSameAsScan(const Mesh& mesh)
{
    ObjModel source;
    load(source, mesh);
    std::ostringstream ignored;
    const std::vector<Edge> scanned = scanEdges(buildTriangles(source, ignored));
    // Positions numbered on one thread and on several.
    for (unsigned threads : {1u, 16u})
    {
        std::vector<Edge> indexed;
        buildEdges(source, indexed, ignored, threads);
        expectSameEdges(indexed, scanned);
    }
    for (float thresholdDegrees : {0.0f, 30.0f, 70.0f, 180.0f})
    {
        Analysis lists;
        std::ostringstream console;
        buildEdges(source, lists.edges, console);
        selectHardEdges(lists.edges, lists.hardEdges, thresholdDegrees, console);
        lists.console = console.str();
        expectCountsAgree(source, lists, thresholdDegrees);
    }
}

// A unit cube, twelve triangles wound counter-clockwise from outside.
Mesh cube()
{
    Mesh mesh;
    for (int k = 0; k < 8; ++k)
        mesh.positions.push_back(
            Vector3(k & 1 ? 1.0f : 0.0f, k & 2 ? 1.0f : 0.0f, k & 4 ? 1.0f : 0.0f));
    mesh.corners = {0, 2, 3, 0, 3, 1,   // z = 0, facing -z
                    4, 5, 7, 4, 7, 6,   // z = 1
                    0, 1, 5, 0, 5, 4,   // y = 0
                    2, 6, 7, 2, 7, 3,   // y = 1
                    0, 4, 6, 0, 6, 2,   // x = 0
                    1, 3, 7, 1, 7, 5};  // x = 1
    return mesh;
}

TEST(EdgeAnalysis, CountsAnglesAndHardEdgesOfSmallMeshes)
{
    struct Case
    {
        const char* what;
        Mesh mesh;
        std::size_t edgeCount, hardCount;
        std::vector<float> angles;  // of every edge, in order; empty: not checked
    };
    const Case cases[] = {
        {"one triangle: three open edges",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}},
         3,
         3,
         {180, 180, 180}},
        {"unit square: the diagonal is shared and flat",
         {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3}},
         5,
         4,
         {180, 180, 0, 180, 180}},
        {"square with the second triangle flipped: the diagonal is not paired",
         {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 3, 2}},
         6,
         6,
         {180, 180, 180, 180, 180, 180}},
        {"closed cube: twelve folds of 90 degrees and six flat diagonals", cube(), 18, 12, {}},
        {"empty model", {}, 0, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Analysis result = analyse(c.mesh);
        EXPECT_EQ(result.edges.size(), c.edgeCount);
        EXPECT_EQ(result.hardEdges.size(), c.hardCount);
        for (std::size_t i = 0; i < c.angles.size() && i < result.edges.size(); ++i)
            EXPECT_NEAR(result.edges[i].angle, c.angles[i], 1e-4f) << "edge " << i;
        std::ostringstream console;
        console << "triangles: " << c.mesh.corners.size() / 3 << "\nEdge Count: " << c.edgeCount
                << "\nHard Edges Count: " << c.hardCount << "\n";
        EXPECT_EQ(result.console, console.str());
    }
}

TEST(EdgeAnalysis, TheFirstFaceSetsTheDirectionAndTheSecondTheOtherNormal)
{
    const Analysis square =
        analyse({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3}});
    const Edge& diagonal = square.edges[2];
    EXPECT_EQ(diagonal.start, Vector3(1, 1, 0));
    EXPECT_EQ(diagonal.end, Vector3(0, 0, 0));
    EXPECT_EQ(diagonal.normal1, Vector3(0, 0, 1));
    EXPECT_EQ(diagonal.normal2, Vector3(0, 0, 1));
    const Edge& border = square.edges[0];
    EXPECT_EQ(border.normal2, Vector3(0, 0, 0));

    const Analysis closed = analyse(cube());
    for (const Edge& edge : closed.edges)
        EXPECT_TRUE(std::fabs(edge.angle - 90) < 1e-4f || edge.angle == 0.0f) << edge.angle;
}

TEST(EdgeAnalysis, ADotProductJustAboveOneIsClampedToAngleZero)
{
    // Two coplanar triangles whose normalised normals multiply to 1.00000012 in floats.
    const Mesh mesh{{{0, 0, 0}, {1, 0, -5}, {1, 1, -10}, {0, 1, -5}}, {0, 1, 2, 0, 2, 3}};
    const Vector3 n1 = Vector3(1, 0, -5).cross(Vector3(1, 1, -10)).normalize();
    const Vector3 n2 = Vector3(1, 1, -10).cross(Vector3(0, 1, -5)).normalize();
    ASSERT_GT(n1.dot(n2), 1.0f) << "the case needs a dot product above 1";

    const Analysis result = analyse(mesh);
    ASSERT_EQ(result.edges.size(), 5u);
    EXPECT_EQ(result.edges[2].angle, 0.0f);
}

TEST(EdgeAnalysis, HardFromThresholdLessATenthOfADegree)
{
    struct Case
    {
        float angle;
        bool hard;
    };
    const Case cases[] = {{69.9f, true},  {69.89f, false}, {70.0f, true},
                          {180.0f, true}, {0.0f, false},   {NAN_VALUE, false}};
    std::vector<Edge> all;
    for (const Case& c : cases)
        all.push_back({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, c.angle});
    std::vector<Edge> hard;
    std::ostringstream console;
    selectHardEdges(all, hard, 70, console);
    EXPECT_EQ(console.str(), "Hard Edges Count: 3\n");

    std::size_t next = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angle);
        if (!c.hard)
            continue;
        ASSERT_LT(next, hard.size());
        EXPECT_EQ(std::memcmp(&hard[next], &all[&c - cases], sizeof(Edge)), 0);
        ++next;
    }
    // Selecting again replaces the list rather than adding to it.
    selectHardEdges(all, hard, 180, console);
    EXPECT_EQ(hard.size(), 1u);
}

// A 90-degree fold along x from A (0, 0, 0) to B (1, 0, 0), with M (0.5, 0, 0) between them:
// the unit square in z = 0 (normal +z) and the unit square in y = 0 (normal +y).
Mesh fold(std::vector<unsigned int> corners)
{
    return {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 1}, {0, 0, 1}, {0.5f, 0, 0}},
            std::move(corners)};
}

TEST(EdgeAnalysis, TrianglesWithoutAFiniteNormalTakeNoPartInPairing)
{
    // Each mesh holds triangles with no finite normal; without them it is the second mesh.
    // The analysis must be that of the second one, apart from the triangle count.
    struct Case
    {
        const char* what;
        Mesh mesh, withoutThem;
        std::size_t hardCount;
    };
    const std::vector<unsigned int> plainSide = {0, 1, 2, 0, 2, 3};
    const std::vector<unsigned int> splitSide = {0, 6, 3, 6, 2, 3, 6, 1, 2};
    const std::vector<unsigned int> otherSplitSide = {6, 0, 5, 6, 5, 4, 1, 6, 4};
    auto joined = [](std::vector<unsigned int> a, const std::vector<unsigned int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        // The sliver A M B closes all three fold pieces, so no fold edge was hard (6).
        {"a sliver filling a T-junction along a fold: the fold's three pieces stay hard",
         fold(joined({0, 6, 1}, joined(plainSide, otherSplitSide))),
         fold(joined(plainSide, otherSplitSide)), 9},
        // The sliver A B M closes both halves of the fold again, after its faces (7).
        {"a sliver along a fold split on both sides: both halves stay hard",
         fold(joined(joined(splitSide, otherSplitSide), {0, 1, 6})),
         fold(joined(splitSide, otherSplitSide)), 8},
        {"a sliver before the face that closes one of its edges",
         {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {0, 1, 2, 1, 0, 3}},
         {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {1, 0, 3}},
         3},
        {"a sliver after the face whose edge it closes",
         {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0, 1, 2, 1, 0, 3}},
         {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0, 1, 2}},
         3},
        // Its cross product is a few subnormal floats, whose length squared is 0: the normal
        // comes out infinite rather than NaN, and would pair as flat.
        {"a triangle too small for its normal, sharing an edge with a good one",
         {{{0, 0, 0}, {1e-20f, 2e-20f, 3e-20f}, {3e-20f, 1e-20f, 2e-20f}, {1, -1, 0}},
          {0, 1, 2, 1, 0, 3}},
         {{{0, 0, 0}, {1e-20f, 2e-20f, 3e-20f}, {3e-20f, 1e-20f, 2e-20f}, {1, -1, 0}}, {1, 0, 3}},
         3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Analysis result = analyse(c.mesh);
        const Analysis expected = analyse(c.withoutThem);
        expectSameEdges(result.edges, expected.edges);
        EXPECT_EQ(result.hardEdges.size(), c.hardCount);
        EXPECT_EQ(expected.hardEdges.size(), c.hardCount);
        // The triangle count still counts every triangle built.
        EXPECT_EQ(result.console.rfind(
                      "triangles: " + std::to_string(c.mesh.corners.size() / 3) + "\n", 0),
                  0u)
            << result.console;
        expectSameAsScan(c.mesh);
    }
    // The small triangle's normal is what the case says it is.
    std::ostringstream ignored;
    ObjModel small;
    load(small, cases[4].mesh);
    const Vector3 normal = buildTriangles(small, ignored)[0].normal;
    EXPECT_TRUE(std::isinf(normal.x) && std::isinf(normal.y) && std::isinf(normal.z));
}

TEST(EdgeAnalysis, MatchesExactlyAsFloatsCompare)
{
    // -0 equals 0: the faces pair across the sign of zero. NaN equals nothing, not even
    // the same NaN at the same vertex; a triangle with a NaN corner has no edges at all.
    const Mesh signedZero{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {-0.0f, -0.0f, 0}, {0, 1, 0}},
                          {0, 1, 2, 3, 2, 4}};
    const Analysis zeros = analyse(signedZero);
    EXPECT_EQ(zeros.edges.size(), 5u);
    EXPECT_EQ(zeros.edges[2].angle, 0.0f);

    const Mesh notANumber{{{0, 0, 0}, {1, 0, 0}, {NAN_VALUE, 1, 0}, {0, 1, 0}},
                          {0, 1, 2, 0, 2, 3, 2, 0, 3}};
    const Analysis nans = analyse(notANumber);
    for (const Edge& edge : nans.edges)
    {
        const bool touchesNaN = std::isnan(edge.start.x) || std::isnan(edge.end.x);
        if (touchesNaN)
        {
            EXPECT_EQ(edge.normal2, Vector3(0, 0, 0)) << "an edge at NaN was paired";
        }
    }
    expectSameAsScan(signedZero);
    expectSameAsScan(notANumber);
}

TEST(EdgeAnalysis, TheFirstEdgeInListOrderWinsAndSameWayFacesAddEdges)
{
    // Three faces on one edge (non-manifold), a face that runs an edge the stored way, the
    // same face twice (duplicated), then a face that closes edges stored more than once.
    const Mesh fin{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}},
                   {0, 1, 2,    // edges 0 (0,1), 1 (1,2), 2 (2,0); normal +z
                    1, 0, 3,    // closes edge 0 flat; adds 3 and 4
                    1, 0, 4,    // closes edge 0 again (normal +y); adds 5 and 6
                    0, 1, 4,    // (0,1) the stored way: a separate edge 7; closes 6 and 5
                    0, 1, 2,    // the first face again: edges 8, 9, 10
                    1, 0, 2}};  // normal -z: closes edges 0, 2 and 1, the first of each
    const Analysis result = analyse(fin);
    ASSERT_EQ(result.edges.size(), 11u);
    EXPECT_EQ(result.edges[0].normal2, Vector3(0, 0, -1));
    EXPECT_NEAR(result.edges[0].angle, 180.0f, 1e-4f);
    EXPECT_EQ(result.edges[1].normal2, Vector3(0, 0, -1));
    EXPECT_EQ(result.edges[2].normal2, Vector3(0, 0, -1));
    for (std::size_t later : {7u, 8u, 9u, 10u})
        EXPECT_EQ(result.edges[later].normal2, Vector3(0, 0, 0)) << "edge " << later;
    EXPECT_EQ(result.edges[5].normal2, Vector3(0, -1, 0));  // closed by the same-way face
    expectSameAsScan(fin);
}

TEST(EdgeAnalysis, AgreesWithTheScanOnGroupedAndRandomMeshes)
{
    expectSameAsScan(cube());
    Mesh grouped = cube();
    grouped.groupStarts = {0, 5, 6, 11};
    expectSameAsScan(grouped);

    // Random triangles over a few lattice points, with each point also present as a second
    // vertex with -0 in place of 0, and one vertex with NaN: many shared, repeated, reversed,
    // non-manifold and zero-area faces.
    for (unsigned seed = 1; seed <= 20; ++seed)
    {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        Mesh mesh;
        const float values[] = {0.0f, 1.0f, -1.0f};
        for (float x : values)
            for (float y : values)
                for (float z : {0.0f, 1.0f})
                {
                    mesh.positions.push_back({x, y, z});
                    mesh.positions.push_back({x == 0 ? -0.0f : x, y == 0 ? -0.0f : y, z});
                }
        mesh.positions.push_back({NAN_VALUE, 0, 0});
        std::uniform_int_distribution<unsigned> pick(
            0, static_cast<unsigned>(mesh.positions.size() - 1));
        for (int t = 0; t < 400; ++t)
            mesh.corners.insert(mesh.corners.end(), {pick(random), pick(random), pick(random)});
        mesh.groupStarts = {0, 100, 250};
        expectSameAsScan(mesh);
    }
}
}  // namespace

namespace
{
// A model that was read never looks like this; one built by hand can, and the analysis must
// not read past its lists. Under the sanitizer build an overread fails here.
TEST(EdgeAnalysis, SkipsTrianglesAModelCannotHold)
{
    ObjModel broken;
    broken.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    broken.indices = {0, 1, 2, 0, 1, 7, 2, 1};  // a vertex past the three, a cut triangle
    ObjGroup pastTheEnd;
    pastTheEnd.indexOffset = 0;
    pastTheEnd.indexCount = 12;
    ObjGroup startsPastTheEnd;
    startsPastTheEnd.indexOffset = 40;
    startsPastTheEnd.indexCount = 3;
    broken.groups = {pastTheEnd, startsPastTheEnd};
    std::ostringstream console;
    std::vector<Edge> result;
    buildEdges(broken, result, console);
    EXPECT_EQ(console.str(), "triangles: 1\nEdge Count: 3\n");
    std::ostringstream counted;
    EXPECT_EQ(countEdges(broken, 70, counted).edges, 3u);
    EXPECT_EQ(counted.str(), "triangles: 1\nEdge Count: 3\nHard Edges Count: 3\n");
}
}  // namespace

namespace
{
// Positions where many edges start are indexed apart from the rest; a closed cone of 100
// segments has two (its apex and the centre of its base), here also with faces flipped and
// repeated so that their edges pair, fail to pair and stack up.
TEST(EdgeAnalysis, AgreesWithTheScanAroundBusyPositions)
{
    const int segments = 100;
    Mesh cone;
    cone.positions = {{0, 0, 2}, {0, 0, 0}};  // apex, centre of the base
    for (int i = 0; i < segments; ++i)
    {
        const float angle = 6.2831853f * static_cast<float>(i) / segments;
        cone.positions.push_back({std::cos(angle), std::sin(angle), 0});
    }
    for (unsigned i = 0; i < segments; ++i)
    {
        const unsigned here = 2 + i, next = 2 + (i + 1) % segments;
        cone.corners.insert(cone.corners.end(), {0, here, next, 1, next, here});
    }
    const Analysis closed = analyse(cone);
    EXPECT_EQ(closed.edges.size(), 3u * segments);
    for (const Edge& edge : closed.edges)
        EXPECT_NE(edge.normal2, Vector3(0, 0, 0)) << "every edge of a closed cone is shared";
    expectSameAsScan(cone);

    Mesh messy = cone;
    std::mt19937 random(7);
    for (std::size_t t = 0; t < messy.corners.size(); t += 3)
    {
        if (random() % 3 == 0)
            std::swap(messy.corners[t + 1], messy.corners[t + 2]);
    }
    const std::vector<unsigned int> again(messy.corners.begin(), messy.corners.begin() + 150);
    messy.corners.insert(messy.corners.end(), again.begin(), again.end());
    expectSameAsScan(messy);
}
}  // namespace

namespace
{
// The counts without the lists agree with the lists on every model the tests read: the
// fixtures, the hostile files and the samples.
TEST(EdgeAnalysis, CountsAgreeWithTheListsOnEveryFixture)
{
    int models = 0;
    for (const std::string& folder : {std::string(TESTS_DIR) + "/fixtures",
                                     std::string(TESTS_DIR) + "/hostile", std::string(SAMPLE_DIR)})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            if (entry.path().extension() != ".obj")
                continue;
            SCOPED_TRACE(entry.path().string());
            ObjModel source;
            source.read(entry.path().c_str());
            Analysis lists;
            std::ostringstream console;
            buildEdges(source, lists.edges, console);
            selectHardEdges(lists.edges, lists.hardEdges, 70, console);
            lists.console = console.str();
            expectCountsAgree(source, lists, 70);
            ++models;
        }
    EXPECT_GT(models, 10);
}
}  // namespace

namespace
{
// Whether an edge is hard is decided without acos where the cosine alone decides it; at
// thresholds within a hair of an edge's angle, the counts still follow the lists' angles.
TEST(EdgeAnalysis, CountsFollowTheAnglesAtThresholdsRightAtAnEdge)
{
    for (float foldDegrees : {0.05f, 30.0f, 90.0f, 135.0f, 179.95f})
    {
        SCOPED_TRACE(foldDegrees);
        // The unit square in z = 0 and a second one turned about x by the fold's angle.
        const float radians = foldDegrees / 57.29578f;
        const float y = -std::cos(radians), z = std::sin(radians);
        const Mesh hinge{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, y, z}, {0, y, z}},
                         {0, 1, 2, 0, 2, 3, 1, 0, 5, 1, 5, 4}};
        ObjModel source;
        load(source, hinge);
        std::ostringstream console;
        std::vector<Edge> edges, hardEdges;
        buildEdges(source, edges, console);
        ASSERT_NE(edges[0].normal2, Vector3(0, 0, 0)) << "the hinge is paired";
        // Thresholds whose limit (0.1 below) is the angle, a few floats either side of it,
        // and a thousandth and a hundredth of a degree away.
        const float atTheAngle = edges[0].angle + 0.1f;
        std::vector<float> thresholds = {atTheAngle - 1e-2f, atTheAngle - 1e-3f,
                                         atTheAngle + 1e-3f, atTheAngle + 1e-2f};
        float below = atTheAngle, above = atTheAngle;
        thresholds.push_back(atTheAngle);
        for (int step = 0; step < 4; ++step)
        {
            below = std::nextafter(below, -1.0f);
            above = std::nextafter(above, 360.0f);
            thresholds.insert(thresholds.end(), {below, above});
        }
        for (float threshold : thresholds)
        {
            selectHardEdges(edges, hardEdges, threshold, console);
            EXPECT_EQ(countEdges(source, threshold, console).hardEdges, hardEdges.size())
                << "threshold " << threshold << ", angle " << edges[0].angle;
        }
    }
}
}  // namespace

namespace
{
// A model large enough for the analysis to take threads of its own accord: a creased grid
// whose right half is flat-shaded (a vertex per corner), with holes, flipped and repeated
// faces, and a fan of thin triangles around one position.
TEST(EdgeAnalysis, CountsAgreeWithTheListsOnALargeModel)
{
    const unsigned size = 190;  // quads a side: over 65536 triangles
    Mesh grid;
    auto point = [&](unsigned i, unsigned j) {
        const float crease = static_cast<float>(i % 8 < 4 ? i % 8 : 8 - i % 8);
        return Vector3(static_cast<float>(i), static_cast<float>(j), 0.7f * crease);
    };
    for (unsigned j = 0; j <= size; ++j)
        for (unsigned i = 0; i <= size; ++i)
            grid.positions.push_back(point(i, j));
    auto shared = [&](unsigned i, unsigned j) { return j * (size + 1) + i; };
    auto corner = [&](unsigned i, unsigned j) {
        if (i < size / 2)
            return shared(i, j);
        grid.positions.push_back(point(i, j));
        return static_cast<unsigned>(grid.positions.size() - 1);
    };
    std::mt19937 random(11);
    for (unsigned j = 0; j < size; ++j)
        for (unsigned i = 0; i < size; ++i)
        {
            if (random() % 50 == 0)
                continue;  // a hole
            const unsigned a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1),
                           d = corner(i, j + 1);
            if (random() % 40 == 0)
                grid.corners.insert(grid.corners.end(), {a, c, b});  // flipped
            else
                grid.corners.insert(grid.corners.end(), {a, b, c});
            grid.corners.insert(grid.corners.end(), {a, c, d});
            if (random() % 60 == 0)
                grid.corners.insert(grid.corners.end(), {a, c, d});  // repeated
        }
    // Its hub has the smallest position number of all its spokes.
    for (unsigned k = 0; k < 100; ++k)
        grid.corners.insert(grid.corners.end(), {shared(0, 0), shared(k + 1, size), shared(k, size)});
    grid.groupStarts = {0, 1000, 40000};
    ASSERT_GT(grid.corners.size() / 3, 65536u);

    for (float thresholdDegrees : {10.0f, 70.0f})
    {
        SCOPED_TRACE(thresholdDegrees);
        ObjModel source;
        load(source, grid);
        const Analysis lists = analyse(grid, thresholdDegrees);
        std::ostringstream console;
        const EdgeCounts counts = countEdges(source, thresholdDegrees, console);
        EXPECT_EQ(counts.edges, lists.edges.size());
        EXPECT_EQ(counts.hardEdges, lists.hardEdges.size());
        EXPECT_EQ(console.str(), lists.console);
    }
}
}  // namespace
