// ObjModel's own small operations: defaults, groups, the box, face normals, transformPoint,
// the lookups by name and group number, and clear.
#include "model/ObjModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// For a model without vertices, computeBoundingBox is expected to leave each minimum at LARGEST
// and each maximum at -LARGEST. That range is inverted, so a caller can tell it from the box of a
// single point, whose minimum equals its maximum.
constexpr float LARGEST = std::numeric_limits<float>::max();

// Three groups over nine indices; group 1 names a material that does not exist.
void addThreeGroups(ObjModel& model)
{
    // The two materials named red differ only in shininess, 10 against 20, which lets a test tell
    // which of them a lookup returned.
    model.materials = {ObjMaterial("red"), ObjMaterial("blue"), ObjMaterial("red")};
    model.materials[0].shininess = 10.0f;
    model.materials[2].shininess = 20.0f;
    model.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // Calls to addGroup and insertions into indices must alternate as they do here. A group starts
    // at the size indices has when it is added, and the next addGroup fixes its count. The offsets
    // become 0, 3 and 9, and the first two counts 3 and 6.
    model.addGroup("a");
    model.indices.insert(model.indices.end(), {0, 1, 2});
    model.addGroup("b");
    model.indices.insert(model.indices.end(), {2, 1, 0, 0, 2, 1});
    model.addGroup("a");
    model.groups[0].materialName = "red";
    model.groups[1].materialName = "missing";
    model.groups[2].materialName = "blue";
    // No later addGroup closes the last group, so its count is written by hand.
    model.groups[2].indexCount = 0;
}
}  // namespace

TEST(ObjModel, FreshModelHoldsTheDefaults)
{
    const ObjModel model;
    EXPECT_EQ(model.currentGroupIndex, -1);
    EXPECT_EQ(model.currentMaterialIndex, -1);
    EXPECT_FALSE(model.materialAssigned);
    EXPECT_TRUE(model.groups.empty());
    EXPECT_TRUE(model.materials.empty());
    EXPECT_TRUE(model.vertices.empty());
    EXPECT_TRUE(model.indices.empty());
    EXPECT_TRUE(model.interleavedVertices.empty());
    EXPECT_EQ(model.interleavedStride, 0);
    // A fresh box is all zeros, unlike the inverted box that computeBoundingBox leaves when there
    // are no vertices.
    for (float value : {model.boundingBox.minX, model.boundingBox.maxX, model.boundingBox.minY,
                        model.boundingBox.maxY, model.boundingBox.minZ, model.boundingBox.maxZ})
        EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(model.errorMessage, "No Error.");
    EXPECT_EQ(model.directory, "");
    EXPECT_EQ(model.fileName, "");
    EXPECT_EQ(model.mtlFileName, "");

    // With no groups, index 0 is already out of range and the lookup falls back to
    // defaultMaterial. Comparing addresses shows that the member itself comes back, not an equal
    // copy.
    const ObjMaterial& material = model.getMaterial(0);
    EXPECT_EQ(&material, &model.defaultMaterial);
    EXPECT_EQ(material.name, "ObjModel_default_material");
    EXPECT_EQ(material.textureName, "");
    EXPECT_EQ(material.shininess, 128.0f);
    const float ambient[4] = {0, 0, 0, 1};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(material.ambient[i], ambient[i]);
        EXPECT_EQ(material.diffuse[i], 1.0f);
        EXPECT_EQ(material.specular[i], 1.0f);
    }
}

TEST(ObjModel, BoundingBoxTakesEachAxisSeparately)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::vector<float> vertices;
        BoundingBox box;  // minX, maxX, minY, maxY, minZ, maxZ
    };
    // In "axes mixed" the vertices are (1, -5, 3), (-2, 4, 0) and (0, 0, 9), so x spans -2 to 1, y
    // -5 to 4 and z 0 to 9, with the extremes coming from different vertices. In the NaN case only
    // the NaN coordinate is skipped: the first vertex still supplies y = 2 and the second x = 1.
    const Case cases[] = {
        {"no vertex keeps the sentinels",
         {},
         {LARGEST, -LARGEST, LARGEST, -LARGEST, LARGEST, -LARGEST}},
        {"one vertex", {1, 2, 3}, {1, 1, 2, 2, 3, 3}},
        {"axes mixed", {1, -5, 3, -2, 4, 0, 0, 0, 9}, {-2, 1, -5, 4, 0, 9}},
        {"a NaN never enters", {nan, 2, 3, 1, nan, 3}, {1, 1, 2, 2, 3, 3}},
        {"a stray trailing float is no vertex", {1, 2, 3, -7}, {1, 1, 2, 2, 3, 3}},
        {"only stray floats", {4, 5}, {LARGEST, -LARGEST, LARGEST, -LARGEST, LARGEST, -LARGEST}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ObjModel model;
        model.vertices = c.vertices;
        model.computeBoundingBox();
        EXPECT_EQ(model.boundingBox.minX, c.box.minX);
        EXPECT_EQ(model.boundingBox.maxX, c.box.maxX);
        EXPECT_EQ(model.boundingBox.minY, c.box.minY);
        EXPECT_EQ(model.boundingBox.maxY, c.box.maxY);
        EXPECT_EQ(model.boundingBox.minZ, c.box.minZ);
        EXPECT_EQ(model.boundingBox.maxZ, c.box.maxZ);
    }
}

TEST(ObjModel, FaceNormalFollowsTheWindingAndHasUnitLength)
{
    const Vector3 o(0, 0, 0), x(1, 0, 0), y(0, 1, 0);
    // The normal is the direction of (b - a) x (c - a). Here (1, 0, 0) x (0, 1, 0) gives +z, and
    // swapping the last two corners reverses it.
    EXPECT_EQ(ObjModel::computeFaceNormal(o, x, y), Vector3(0, 0, 1));
    EXPECT_EQ(ObjModel::computeFaceNormal(o, y, x), Vector3(0, 0, -1));

    // The edges are (4, 0, 0) and (0, 0, -4), whose cross product (0, 16, 0) scales down to (0, 1,
    // 0). A first corner away from the origin shows that edges are used, not raw positions.
    const Vector3 tilted =
        ObjModel::computeFaceNormal({1, 1, 1}, {5, 1, 1}, {1, 1, -3});  // in the plane y = 1
    EXPECT_EQ(tilted, Vector3(0, 1, 0));
    // The cross product of (3, 0, 0) and (0, 3, 3) is (0, -9, 9). Dividing by its length, 9 times
    // the square root of 2, gives irrational components, hence the tolerance.
    const Vector3 skew = ObjModel::computeFaceNormal({0, 0, 0}, {3, 0, 0}, {0, 3, 3});
    EXPECT_NEAR(skew.length(), 1.0f, 1e-6f);
    EXPECT_NEAR(skew.y, -0.70710677f, 1e-6f);
    EXPECT_NEAR(skew.z, 0.70710677f, 1e-6f);

    // A zero-area triangle has no direction; NaN says so.
    const Vector3 degenerate = ObjModel::computeFaceNormal(o, x, {2, 0, 0});
    // NaN compares unequal even to itself, so each component needs isnan rather than an equality
    // check.
    EXPECT_TRUE(std::isnan(degenerate.x) && std::isnan(degenerate.y) && std::isnan(degenerate.z));
}

TEST(ObjModel, TransformPointUsesColumnMajorRowsAndIgnoresW)
{
    Matrix4 m;
    // Sixteen distinct values make a transposed read visible: the expected x is 51, whereas taking
    // m0 to m3 as the row would give 1 + 4 + 9 + 4 = 18.
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i + 1);
    // x' = m0 x + m4 y + m8 z + m12, and likewise for rows 1 and 2; row 3 plays no part.
    EXPECT_EQ(ObjModel::transformPoint(m, {1, 2, 3}),
              Vector3(1 + 10 + 27 + 13, 2 + 12 + 30 + 14, 3 + 14 + 33 + 15));

    // The expected y and z stay 2 and 3 with only two elements set, so this relies on a default
    // Matrix4 being the identity.
    Matrix4 translation;
    translation[12] = 10.0f;
    translation[15] = 4.0f;  // a w of 4 would divide to (2.75, 0.5, 0.75)
    EXPECT_EQ(ObjModel::transformPoint(translation, {1, 2, 3}), Vector3(11, 2, 3));
}

TEST(ObjModel, AddGroupClosesThePreviousGroup)
{
    ObjModel model;
    model.addGroup("first");
    model.addGroup("second");  // nothing in between: the first group stays empty
    EXPECT_EQ(model.groups[0].indexCount, 0);
    EXPECT_EQ(model.currentGroupIndex, 1);

    // Six indices arrive while "second" is open at offset 0, so the next addGroup gives it a count
    // of 6 and starts its own group at 6.
    model.indices.insert(model.indices.end(), {0, 1, 2, 2, 1, 0});
    model.addGroup("first");  // names need not be unique
    ASSERT_EQ(model.groups.size(), 3u);
    EXPECT_EQ(model.currentGroupIndex, 2);
    EXPECT_EQ(model.groups[1].indexOffset, 0);
    EXPECT_EQ(model.groups[1].indexCount, 6);
    EXPECT_EQ(model.groups[2].name, "first");
    EXPECT_EQ(model.groups[2].materialName, "");
    EXPECT_EQ(model.groups[2].indexOffset, 6);
    EXPECT_EQ(model.groups[2].indexCount, 0);  // the open group is closed by the reader
    // Two groups are now named "first", and the lookup returns the lower index. Matching is
    // case-sensitive.
    EXPECT_EQ(model.findGroup("first"), 0);
    EXPECT_EQ(model.findGroup("second"), 1);
    EXPECT_EQ(model.findGroup("First"), -1);
}

TEST(ObjModel, GroupLookupsAnswerEmptyOutOfRange)
{
    ObjModel model;
    addThreeGroups(model);
    // The indices are one below the range, one past the last group, and both ends of int. The
    // smallest int is spelled as a subtraction because 2147483648 does not fit an int literal.
    for (int index : {-1, 3, -2147483647 - 1, 2147483647})
    {
        SCOPED_TRACE(index);
        EXPECT_EQ(model.getGroupName(index), "");
        EXPECT_EQ(model.getGroupMaterialName(index), "");
        EXPECT_EQ(model.getGroupIndexOffset(index), 0);
        EXPECT_EQ(model.getGroupIndexCount(index), 0);
        EXPECT_EQ(model.getGroupIndices(index), nullptr);
        EXPECT_EQ(&model.getMaterial(index), &model.defaultMaterial);
    }

    EXPECT_EQ(model.getGroupName(1), "b");
    EXPECT_EQ(model.getGroupMaterialName(1), "missing");
    EXPECT_EQ(model.getGroupIndexOffset(1), 3);
    EXPECT_EQ(model.getGroupIndexCount(1), 6);
    // The result points into the model's own indices vector, so growing that vector can invalidate
    // it.
    EXPECT_EQ(model.getGroupIndices(0), model.indices.data());
    EXPECT_EQ(model.getGroupIndices(1), model.indices.data() + 3);
    // The last, empty group starts at the end of indices: a valid end pointer, not null.
    EXPECT_EQ(model.getGroupIndices(2), model.indices.data() + 9);
}

TEST(ObjModel, GroupIndicesOfARunOutsideIndicesIsNull)
{
    ObjModel model;
    addThreeGroups(model);
    // The model holds nine indices. Offset 9 is still accepted for an empty group, but 10 lies
    // beyond the end and -3 before the start.
    model.groups[1].indexOffset = 10;
    EXPECT_EQ(model.getGroupIndices(1), nullptr);
    model.groups[1].indexOffset = -3;
    EXPECT_EQ(model.getGroupIndices(1), nullptr);
}

TEST(ObjModel, GetMaterialFindsTheFirstMaterialOfTheGroupsName)
{
    ObjModel model;
    addThreeGroups(model);
    // Calling through a const reference exercises lookup on a const model, which must choose the
    // same material as the mutable one.
    const ObjModel& constModel = model;
    EXPECT_EQ(&model.getMaterial(0), &model.materials[0]);  // first of two named red
    EXPECT_EQ(&constModel.getMaterial(0), &model.materials[0]);
    EXPECT_EQ(&model.getMaterial(1), &model.defaultMaterial);  // names no material
    EXPECT_EQ(&constModel.getMaterial(1), &model.defaultMaterial);
    EXPECT_EQ(&model.getMaterial(2), &model.materials[1]);

    // "" means no material, even when some material is named "".
    model.materials.emplace_back("");
    model.groups[2].materialName = "";
    EXPECT_EQ(&model.getMaterial(2), &model.defaultMaterial);

    EXPECT_EQ(model.findMaterial("red"), 0);
    EXPECT_EQ(model.findMaterial("Red"), -1);
    EXPECT_EQ(model.findMaterial("blue"), 1);
}

TEST(ObjModel, SetMaterialOverwritesTheGroupsMaterialOnly)
{
    ObjModel model;
    addThreeGroups(model);
    ObjMaterial green("green");
    green.diffuse[1] = 0.5f;

    model.setMaterial(0, green);  // replaces the first "red", name included
    EXPECT_EQ(model.materials[0].name, "green");
    EXPECT_EQ(model.materials[0].diffuse[1], 0.5f);
    EXPECT_EQ(model.materials[2].name, "red");
    // The group still says red, which now finds the second red.
    EXPECT_EQ(model.getMaterial(0).shininess, 20.0f);

    for (int group : {1, -1, 3})  // no such material, out of range
    {
        SCOPED_TRACE(group);
        // Group 1 resolves to defaultMaterial when read, but writing through it must neither
        // change that shared fallback nor append a new material.
        model.setMaterial(group, ObjMaterial("ignored"));
        EXPECT_EQ(model.findMaterial("ignored"), -1);
        EXPECT_EQ(model.defaultMaterial.name, "ObjModel_default_material");
    }
}

TEST(ObjModel, ClearEmptiesTheModelButKeepsPathsAndMessage)
{
    ObjModel model;
    addThreeGroups(model);
    // Fields are moved off their defaults first, since otherwise a member that clear forgot would
    // still pass the checks below.
    model.normals = {0, 0, 1};
    model.texCoords = {0, 1};
    model.faceNormals = {{0, 0, 1}};
    model.interleavedVertices = {1, 2, 3};
    model.interleavedStride = 24;
    model.currentMaterialIndex = 1;
    model.materialAssigned = true;
    model.computeBoundingBox();
    // The constructed default is 128, so finding 5 afterwards proves that clear leaves
    // defaultMaterial alone.
    model.defaultMaterial.shininess = 5.0f;
    model.directory = "dir/";
    model.fileName = "a.obj";
    model.mtlFileName = "a.mtl";
    model.errorMessage = "earlier";

    model.clear();

    EXPECT_EQ(model.currentGroupIndex, -1);
    EXPECT_EQ(model.currentMaterialIndex, -1);
    EXPECT_FALSE(model.materialAssigned);
    EXPECT_EQ(model.interleavedStride, 0);
    // The box returns to the zeros of a fresh model, not to the inverted limits. The x and y
    // maxima were 1 before the call, so the reset shows there.
    for (float value : {model.boundingBox.minX, model.boundingBox.maxX, model.boundingBox.minY,
                        model.boundingBox.maxY, model.boundingBox.minZ, model.boundingBox.maxZ})
        EXPECT_EQ(value, 0.0f);
    EXPECT_TRUE(model.groups.empty());
    EXPECT_TRUE(model.materials.empty());
    EXPECT_TRUE(model.vertices.empty());
    // Zero capacity means the storage was released. std::vector::clear alone would empty the
    // vector but keep its allocation.
    EXPECT_EQ(model.vertices.capacity(), 0u);
    EXPECT_TRUE(model.normals.empty());
    EXPECT_TRUE(model.texCoords.empty());
    EXPECT_TRUE(model.indices.empty());
    EXPECT_EQ(model.indices.capacity(), 0u);
    EXPECT_TRUE(model.faceNormals.empty());
    EXPECT_TRUE(model.interleavedVertices.empty());

    EXPECT_EQ(model.defaultMaterial.shininess, 5.0f);
    EXPECT_EQ(model.directory, "dir/");
    EXPECT_EQ(model.fileName, "a.obj");
    EXPECT_EQ(model.mtlFileName, "a.mtl");
    EXPECT_EQ(model.errorMessage, "earlier");
    EXPECT_EQ(model.getGroupIndices(0), nullptr);
}
