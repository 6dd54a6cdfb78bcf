// ObjModel's construction, group bookkeeping, bounding box, per-triangle geometry and the
// lookups by name or group number. Lookups never fail: an unknown name or an index out of
// range answers -1, 0, "", nullptr or defaultMaterial.
#include "model/ObjModel.h"

#include "model/BoxOfVertices.h"

ObjModel::ObjModel() = default;

void ObjModel::addGroup(const std::string& name)
{
    ObjGroup group;
    group.name = name;
    group.indexOffset = static_cast<int>(indices.size());
    groups.push_back(std::move(group));
    currentGroupIndex = static_cast<int>(groups.size()) - 1;

    // The group before this one ends where this one starts; it may end up empty.
    if (groups.size() >= 2)
    {
        ObjGroup& previous = groups[groups.size() - 2];
        previous.indexCount = static_cast<int>(indices.size()) - previous.indexOffset;
    }
}

void ObjModel::computeBoundingBox()
{
    boundingBox = emptyBox();
    extendBox(boundingBox, vertices.data(), vertices.size() / 3);
}

Vector3 ObjModel::computeFaceNormal(const Vector3& a, const Vector3& b, const Vector3& c)
{
    // Unguarded on purpose: a zero-area triangle gives NaN components, which callers can
    // recognise; no made-up direction is substituted.
    Vector3 normal = (b - a).cross(c - a);
    return normal.normalize();
}

Vector3 ObjModel::transformPoint(const Matrix4& m, const Vector3& p)
{
    // The w row is ignored: affine transforms only, nothing is divided by w.
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

int ObjModel::findMaterial(const std::string& name) const
{
    for (std::size_t i = 0; i < materials.size(); ++i)
    {
        if (materials[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

int ObjModel::findGroup(const std::string& name) const
{
    for (std::size_t i = 0; i < groups.size(); ++i)
    {
        if (groups[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

ObjMaterial& ObjModel::getMaterial(int groupIndex)
{
    const std::string name = getGroupMaterialName(groupIndex);
    const int index = name.empty() ? -1 : findMaterial(name);
    return index >= 0 ? materials[static_cast<std::size_t>(index)] : defaultMaterial;
}

const ObjMaterial& ObjModel::getMaterial(int groupIndex) const
{
    const std::string name = getGroupMaterialName(groupIndex);
    const int index = name.empty() ? -1 : findMaterial(name);
    return index >= 0 ? materials[static_cast<std::size_t>(index)] : defaultMaterial;
}

void ObjModel::setMaterial(int groupIndex, const ObjMaterial& material)
{
    const int index = findMaterial(getGroupMaterialName(groupIndex));
    if (index >= 0)
        materials[static_cast<std::size_t>(index)] = material;
}

std::string ObjModel::getGroupName(int groupIndex) const
{
    if (groupIndex < 0 || groupIndex >= static_cast<int>(groups.size()))
        return "";
    return groups[static_cast<std::size_t>(groupIndex)].name;
}

std::string ObjModel::getGroupMaterialName(int groupIndex) const
{
    if (groupIndex < 0 || groupIndex >= static_cast<int>(groups.size()))
        return "";
    return groups[static_cast<std::size_t>(groupIndex)].materialName;
}

int ObjModel::getGroupIndexOffset(int groupIndex) const
{
    if (groupIndex < 0 || groupIndex >= static_cast<int>(groups.size()))
        return 0;
    return groups[static_cast<std::size_t>(groupIndex)].indexOffset;
}

int ObjModel::getGroupIndexCount(int groupIndex) const
{
    if (groupIndex < 0 || groupIndex >= static_cast<int>(groups.size()))
        return 0;
    return groups[static_cast<std::size_t>(groupIndex)].indexCount;
}

const unsigned int* ObjModel::getGroupIndices(int groupIndex) const
{
    if (groupIndex < 0 || groupIndex >= static_cast<int>(groups.size()))
        return nullptr;
    // data() + offset rather than &indices[offset]: an empty last group may start at
    // indices.size(), where no element exists to take the address of.
    const int offset = groups[static_cast<std::size_t>(groupIndex)].indexOffset;
    if (offset < 0 || static_cast<std::size_t>(offset) > indices.size())
        return nullptr;
    return indices.data() + offset;
}

void ObjModel::clear()
{
    currentGroupIndex = -1;
    currentMaterialIndex = -1;
    materialAssigned = false;
    boundingBox = BoundingBox();
    interleavedStride = 0;

    // Swap with empties so that the storage is given back, not only the sizes reset.
    std::vector<ObjGroup>().swap(groups);
    std::vector<ObjMaterial>().swap(materials);
    std::vector<float>().swap(vertices);
    std::vector<float>().swap(normals);
    std::vector<float>().swap(texCoords);
    std::vector<float>().swap(colors);
    std::vector<std::uint32_t>().swap(indices);
    std::vector<Vector3>().swap(faceNormals);
    std::vector<float>().swap(interleavedVertices);
}
