// Crease-angle normal smoothing and vertex welding. Both split the model into corners (one
// per entry of indices), decide which corners share a vertex, and rebuild the vertex arrays
// from the corners that keep one, numbered in the order of their first corner. The number
// and order of indices never change, so the groups stay valid. The corner work state lives
// in this file only, for the length of one call.
#include "model/NormalSmoothingTestAccess.h"
#include "model/ObjModel.h"
#include "model/OutOfMemory.h"

#include <absl/hash/hash.h>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>

namespace
{
// The single-precision value of 3.141592 / 180, a little below the float nearest pi / 180
// (0.0174532924): kept as it is so that a given crease angle keeps its exact threshold.
constexpr float SMOOTHING_DEG_TO_RAD = 0.017453289f;

bool hasNaN(const Vector3& v)
{
    return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z);
}

bool hasNaN(const Vector2& v)
{
    return std::isnan(v.x) || std::isnan(v.y);
}

// Number of vertices the indices address: the largest index plus one, 0 without indices.
std::size_t usedVertexCount(const std::vector<std::uint32_t>& indices)
{
    if (indices.empty())
        return 0;
    return static_cast<std::size_t>(*std::max_element(indices.begin(), indices.end())) + 1;
}

// Whether every corner can be given a position (and a normal, when asked): whole triangles,
// at least one, every index below the vertex count, corner numbers within 32 bits. A model
// that fails this is left exactly as it is rather than read past its arrays.
bool cornersAreComplete(const ObjModel& model, bool needNormals)
{
    const std::size_t cornerCount = model.indices.size();
    if (cornerCount == 0 || cornerCount % 3 != 0 ||
        cornerCount > std::numeric_limits<std::uint32_t>::max())
        return false;
    const std::size_t used = usedVertexCount(model.indices);
    if (used > model.vertices.size() / 3)
        return false;
    return !needNormals || used <= model.normals.size() / 3;
}

// Texture coordinates in sort order, u first; -0 and 0 compare equal. Not for NaN.
bool texCoordLess(const Vector2& a, const Vector2& b)
{
    if (a.x != b.x)
        return a.x < b.x;
    return a.y < b.y;
}

// Over corners sorted stably so that equal ones stand together in increasing corner number,
// points every corner at the first (lowest) corner of its group of equals.
template <typename Same>
void shareWithFirstOfEquals(const std::vector<unsigned int>& sortedCorners,
                            std::vector<unsigned int>& shareMap, Same same)
{
    std::size_t groupStart = 0;
    for (std::size_t i = 1; i < sortedCorners.size(); ++i)
    {
        if (same(sortedCorners[groupStart], sortedCorners[i]))
            shareMap[sortedCorners[i]] = sortedCorners[groupStart];
        else
            groupStart = i;
    }
}

// Walks cornersByPosition one distinct position at a time: [first, last) is one run.
// Positions compare exactly, so -0 and 0 meet, and a corner with a NaN runs alone.
template <typename RunAction>
void forEachPositionRun(const std::vector<unsigned int>& sortedCorners,
                        const std::vector<Vector3>& positions, RunAction action)
{
    std::size_t first = 0;
    while (first < sortedCorners.size())
    {
        const Vector3& position = positions[sortedCorners[first]];
        std::size_t last = first + 1;
        while (last < sortedCorners.size() && positions[sortedCorners[last]] == position)
            ++last;
        action(first, last);
        first = last;
    }
}

// The hash of a position; -0 is made +0 first, so that the two coordinates that compare
// equal hash alike. Not for NaN, which equals nothing.
std::size_t positionHash(const Vector3& p)
{
    auto bitsOf = [](float coordinate) {
        const float positiveZero = coordinate + 0.0f;  // -0 + 0 is +0; all else stays
        std::uint32_t bits;
        std::memcpy(&bits, &positiveZero, sizeof bits);
        return bits;
    };
    return absl::HashOf(bitsOf(p.x), bitsOf(p.y), bitsOf(p.z));
}

// Numbers distinct positions in the order they first come: open addressing over a
// std::vector kept at most three quarters full, grown into a new table. Not absl's
// flat_hash_map: a map of the version at hand whose growth runs out of memory is left in a
// state that its destructor crashes on, and running out of memory here must leave
// everything intact.
class PositionNumbering
{
public:
    PositionNumbering()
        : slots(1024)
    {
    }

    // The number of position (not NaN), a new one (the count so far) the first time.
    std::uint32_t numberOf(const Vector3& position)
    {
        Slot* slot = &findSlot(slots, position);
        if (slot->number == EMPTY)
        {
            if (4 * (positionCount + 1) > 3 * slots.size())
            {
                grow();
                slot = &findSlot(slots, position);
            }
            *slot = {position, static_cast<std::uint32_t>(positionCount++)};
        }
        return slot->number;
    }

    std::size_t count() const { return positionCount; }

private:
    static constexpr std::uint32_t EMPTY = std::numeric_limits<std::uint32_t>::max();
    struct Slot
    {
        Vector3 position;
        std::uint32_t number = EMPTY;
    };

    // The slot of table that holds position, or the empty one it would take.
    static Slot& findSlot(std::vector<Slot>& table, const Vector3& position)
    {
        const std::size_t mask = table.size() - 1;
        for (std::size_t i = positionHash(position) & mask;; i = (i + 1) & mask)
        {
            // Exact comparison: -0 equals 0.
            if (table[i].number == EMPTY || table[i].position == position)
                return table[i];
        }
    }

    void grow()
    {
        std::vector<Slot> grown(2 * slots.size());
        for (const Slot& slot : slots)
            if (slot.number != EMPTY)
                findSlot(grown, slot.position) = slot;
        slots.swap(grown);
    }

    std::vector<Slot> slots;
    std::size_t positionCount = 0;
};

// The position number of a corner with a NaN coordinate, which has none.
constexpr std::uint32_t NAN_POSITION = std::numeric_limits<std::uint32_t>::max();

// Corner sets alive at this moment: none outside smoothNormals and weldVertices.
std::size_t liveCornerSets = 0;

// The work state of one smoothNormals or weldVertices call: the model split into corners,
// the corners sorted by position, and which corner's vertex each corner uses. It reads the
// model and never changes it until rebuild(), which writes only once everything it needs is
// allocated: running out of memory anywhere before leaves the model as it was.
class CornerSet
{
public:
    // Expects cornersAreComplete(model, ...) to hold.
    explicit CornerSet(const ObjModel& model);

    // Every corner takes its triangle's face normal (the model has one per triangle).
    void useFaceNormals(const std::vector<Vector3>& faceNormals);
    // Per position, the corners whose face normal lies within the angle of the reference
    // corner's (its lowest-numbered) take the normalised sum of those normals and share a
    // vertex, one per distinct texture coordinate among them.
    void shareByAngle(float angleDegrees, const std::vector<Vector3>& faceNormals);
    // Per position, corners equal in normal (and texture coordinate) share one vertex.
    void shareIdentical();
    // Replaces the model's vertices, normals, texture coordinates and indices with those of
    // the corners that keep a vertex, and empties its draw array.
    void rebuild(ObjModel& model) const;

private:
    void groupCornersByPosition();
    void shareSeamCorners(std::vector<unsigned int>& seamCorners, const Vector3& normal);
    bool hasTexCoords() const { return cornerTexCoords.size() == cornerVertices.size(); }
    bool hasColors() const { return cornerColors.size() == cornerVertices.size(); }
    // What a vertex carries beside its position and normal, its texture coordinate and its
    // colour: corners that differ in it keep vertices of their own. A NaN in it equals
    // nothing; less is not for NaN (-0 and 0 compare equal).
    bool attributesHaveNaN(unsigned int corner) const
    {
        return (hasTexCoords() && hasNaN(cornerTexCoords[corner])) ||
               (hasColors() && hasNaN(cornerColors[corner]));
    }
    bool sameAttributes(unsigned int a, unsigned int b) const
    {
        return (!hasTexCoords() || cornerTexCoords[a] == cornerTexCoords[b]) &&
               (!hasColors() || cornerColors[a] == cornerColors[b]);
    }
    bool attributesLess(unsigned int a, unsigned int b) const
    {
        if (hasTexCoords() && !(cornerTexCoords[a] == cornerTexCoords[b]))
            return texCoordLess(cornerTexCoords[a], cornerTexCoords[b]);
        return hasColors() && cornerColors[a] < cornerColors[b];
    }

    // Counts this set among the live ones for as long as any of its arrays may exist; as the
    // first member it is also undone when the constructor throws.
    struct LiveCount
    {
        LiveCount() { ++liveCornerSets; }
        ~LiveCount() { --liveCornerSets; }
        LiveCount(const LiveCount&) = delete;
        LiveCount& operator=(const LiveCount&) = delete;
    } liveCount;

    std::vector<Vector3> cornerVertices;  // position of corner k at index k
    std::vector<Vector3> cornerNormals;
    std::vector<Vector2> cornerTexCoords;  // one per corner, or none
    std::vector<Vector3> cornerColors;     // one per corner, or none
    // Every corner number, grouped by position so that the corners of one position form
    // one run, in increasing corner number. Positions compare exactly (-0 equals 0); a corner
    // whose position holds a NaN equals no other and runs alone.
    std::vector<unsigned int> cornersByPosition;
    std::vector<unsigned int> cornerShareMap;  // corner -> corner whose new vertex it uses
};

CornerSet::CornerSet(const ObjModel& model)
{
    const std::vector<std::uint32_t>& indices = model.indices;
    const std::vector<float>& vertices = model.vertices;
    const std::vector<float>& normals = model.normals;
    const std::vector<float>& texCoords = model.texCoords;
    const std::vector<float>& colors = model.colors;
    const std::size_t cornerCount = indices.size();
    // Texture coordinates that cannot serve every corner are treated as absent: the rebuilt
    // model then has none, rather than pairs borrowed from the wrong vertices.
    const bool texCoordsServeAll =
        !texCoords.empty() && usedVertexCount(indices) <= texCoords.size() / 2;
    const bool colorsServeAll = !colors.empty() && usedVertexCount(indices) <= colors.size() / 3;
    const std::size_t normalCount = normals.size() / 3;

    cornerVertices.reserve(cornerCount);
    cornerNormals.reserve(cornerCount);
    if (texCoordsServeAll)
        cornerTexCoords.reserve(cornerCount);
    if (colorsServeAll)
        cornerColors.reserve(cornerCount);

    for (std::size_t corner = 0; corner < cornerCount; ++corner)
    {
        const std::size_t v = indices[corner];
        cornerVertices.emplace_back(vertices[3 * v], vertices[3 * v + 1], vertices[3 * v + 2]);
        // Smoothing overwrites every corner normal, so a vertex without one costs nothing.
        if (v < normalCount)
            cornerNormals.emplace_back(normals[3 * v], normals[3 * v + 1], normals[3 * v + 2]);
        else
            cornerNormals.emplace_back();
        if (texCoordsServeAll)
            cornerTexCoords.emplace_back(texCoords[2 * v], texCoords[2 * v + 1]);
        if (colorsServeAll)
            cornerColors.emplace_back(colors[3 * v], colors[3 * v + 1], colors[3 * v + 2]);
    }

    groupCornersByPosition();
}

void CornerSet::groupCornersByPosition()
{
    // The sharing steps look at each position's corners, in increasing corner number, and
    // at nothing across positions, so the order of the positions themselves does not matter:
    // a hash of the positions and a counting sort give each its run in linear time, where a
    // sort by position took most of the time. Positions are numbered in the order of their
    // first corner. A corner with a NaN coordinate meets no other and goes last, alone.
    const std::size_t cornerCount = cornerVertices.size();
    std::vector<std::uint32_t> positionOfCorner(cornerCount);
    std::size_t nanCount = 0;
    // Per position: its number of corners, then, summed up, the next free slot of its run.
    std::vector<std::uint32_t> nextSlot;
    {
        PositionNumbering numbering;
        for (std::size_t corner = 0; corner < cornerCount; ++corner)
        {
            if (hasNaN(cornerVertices[corner]))
            {
                positionOfCorner[corner] = NAN_POSITION;
                ++nanCount;
                continue;
            }
            positionOfCorner[corner] = numbering.numberOf(cornerVertices[corner]);
        }
        nextSlot.assign(numbering.count(), 0);
    }
    for (const std::uint32_t position : positionOfCorner)
        if (position != NAN_POSITION)
            ++nextSlot[position];
    std::exclusive_scan(nextSlot.begin(), nextSlot.end(), nextSlot.begin(), std::uint32_t(0));

    cornersByPosition.resize(cornerCount);
    std::size_t nanSlot = cornerCount - nanCount;
    for (std::size_t corner = 0; corner < cornerCount; ++corner)
    {
        const std::uint32_t position = positionOfCorner[corner];
        const std::size_t slot = position == NAN_POSITION ? nanSlot++ : nextSlot[position]++;
        cornersByPosition[slot] = static_cast<unsigned int>(corner);
    }
}

void CornerSet::useFaceNormals(const std::vector<Vector3>& faceNormals)
{
    for (std::size_t corner = 0; corner < cornerNormals.size(); ++corner)
        cornerNormals[corner] = faceNormals[corner / 3];
}

void CornerSet::shareByAngle(float angleDegrees, const std::vector<Vector3>& faceNormals)
{
    // The product is rounded to float before the cosine, and the cosine to float after it.
    const float angleRadians = angleDegrees * SMOOTHING_DEG_TO_RAD;
    const float threshold = static_cast<float>(std::cos(static_cast<double>(angleRadians)));

    cornerShareMap.resize(cornerVertices.size());
    std::iota(cornerShareMap.begin(), cornerShareMap.end(), 0u);

    std::vector<unsigned int> seamCorners;
    forEachPositionRun(cornersByPosition, cornerVertices, [&](std::size_t first, std::size_t last) {
        // Every corner is compared with the reference (the lowest corner number here) alone;
        // corners that fail keep their own vertex and flat normal, even if alike.
        const unsigned int reference = cornersByPosition[first];
        const Vector3 referenceNormal = faceNormals[reference / 3];
        Vector3 sum = referenceNormal;
        seamCorners.clear();
        for (std::size_t i = first + 1; i < last; ++i)
        {
            const unsigned int corner = cornersByPosition[i];
            const Vector3& normal = faceNormals[corner / 3];
            // Strictly greater: at exactly the crease angle the corners stay apart.
            if (referenceNormal.dot(normal) > threshold)
            {
                sum += normal;
                if (sameAttributes(corner, reference))
                    cornerShareMap[corner] = reference;
                else
                    seamCorners.push_back(corner);
            }
        }
        // Above 90 degrees the merged normals can cancel out; the reference face's own
        // normal is then a better answer than the NaN of dividing by zero.
        const float length = sum.length();
        const float inverseLength = 1.0f / length;
        if (length > 0.0f && std::isfinite(inverseLength))
            cornerNormals[reference] = sum * inverseLength;
        else
            cornerNormals[reference] = referenceNormal;
        if (!seamCorners.empty())
            shareSeamCorners(seamCorners, cornerNormals[reference]);
    });
}

void CornerSet::shareSeamCorners(std::vector<unsigned int>& seamCorners, const Vector3& normal)
{
    // The smoothed normal crosses the seam, the texture coordinates (and colours) do not:
    // each distinct pair keeps one vertex, that of its lowest corner, with the same normal.
    // A NaN equals nothing (and would break the sort), so its corner stays alone.
    for (unsigned int corner : seamCorners)
        cornerNormals[corner] = normal;
    seamCorners.erase(
        std::remove_if(seamCorners.begin(), seamCorners.end(),
                       [&](unsigned int corner) { return attributesHaveNaN(corner); }),
        seamCorners.end());
    std::stable_sort(seamCorners.begin(), seamCorners.end(),
                     [&](unsigned int a, unsigned int b) { return attributesLess(a, b); });
    shareWithFirstOfEquals(seamCorners, cornerShareMap,
                           [&](unsigned int a, unsigned int b) { return sameAttributes(a, b); });
}

void CornerSet::shareIdentical()
{
    cornerShareMap.resize(cornerVertices.size());
    std::iota(cornerShareMap.begin(), cornerShareMap.end(), 0u);

    // Each corner shares the vertex of the lowest-numbered corner at its position with the
    // same normal (and texture coordinate and colour). Sorting a position's corners by those
    // values, stably, puts that corner first in every group of equals, so a position shared by many
    // corners costs n log n rather than a comparison of every pair.
    auto less = [&](unsigned int a, unsigned int b) {
        const Vector3& na = cornerNormals[a];
        const Vector3& nb = cornerNormals[b];
        if (na < nb)
            return true;
        if (nb < na)
            return false;
        return attributesLess(a, b);
    };
    auto same = [&](unsigned int a, unsigned int b) {
        return cornerNormals[a] == cornerNormals[b] && sameAttributes(a, b);
    };

    std::vector<unsigned int> run;
    forEachPositionRun(cornersByPosition, cornerVertices, [&](std::size_t first, std::size_t last) {
        if (last - first < 2)
            return;
        // A NaN equals nothing, so such a corner keeps its own vertex; it would also break
        // the sort's ordering.
        run.clear();
        for (std::size_t i = first; i < last; ++i)
        {
            const unsigned int corner = cornersByPosition[i];
            if (!hasNaN(cornerNormals[corner]) && !attributesHaveNaN(corner))
                run.push_back(corner);
        }
        std::stable_sort(run.begin(), run.end(), less);
        shareWithFirstOfEquals(run, cornerShareMap, same);
    });
}

void CornerSet::rebuild(ObjModel& model) const
{
    const std::size_t cornerCount = cornerVertices.size();
    const bool textured = hasTexCoords();
    const bool colored = hasColors();
    std::size_t keptCount = 0;
    for (std::size_t corner = 0; corner < cornerCount; ++corner)
        keptCount += cornerShareMap[corner] == corner;

    // Built beside the model's arrays and swapped in at the end, so that a failed allocation
    // changes nothing.
    std::vector<float> vertices, normals, texCoords, colors;
    std::vector<std::uint32_t> indices;
    vertices.reserve(3 * keptCount);
    normals.reserve(3 * keptCount);
    if (textured)
        texCoords.reserve(2 * keptCount);
    if (colored)
        colors.reserve(3 * keptCount);
    indices.reserve(cornerCount);
    std::vector<std::uint32_t> newNumber(cornerCount);

    for (std::size_t corner = 0; corner < cornerCount; ++corner)
    {
        const unsigned int shared = cornerShareMap[corner];
        if (shared == corner)
        {
            const Vector3& position = cornerVertices[corner];
            const Vector3& normal = cornerNormals[corner];
            vertices.insert(vertices.end(), {position.x, position.y, position.z});
            normals.insert(normals.end(), {normal.x, normal.y, normal.z});
            const auto number = static_cast<std::uint32_t>(vertices.size() / 3 - 1);
            indices.push_back(number);
            newNumber[corner] = number;
            if (textured)
                texCoords.insert(texCoords.end(),
                                 {cornerTexCoords[corner].x, cornerTexCoords[corner].y});
            if (colored)
                colors.insert(colors.end(), {cornerColors[corner].x, cornerColors[corner].y,
                                             cornerColors[corner].z});
        }
        else
        {
            // A shared corner always points at a lower one that kept its own vertex.
            assert(shared < corner && cornerShareMap[shared] == shared);
            indices.push_back(newNumber[shared]);
        }
    }

    model.vertices.swap(vertices);
    model.normals.swap(normals);
    model.texCoords.swap(texCoords);
    model.colors.swap(colors);
    model.indices.swap(indices);
    // The draw array still holds the old numbering; drawing the new indices from it would
    // address the wrong vertices, or none. Emptied, it is rebuilt on the next request.
    std::vector<float>().swap(model.interleavedVertices);
    model.interleavedStride = 0;
}
}  // namespace

void ObjModel::smoothNormals(float angleDegrees)
{
    // The vertex normals are replaced by face normals, so only those must be complete.
    if (!cornersAreComplete(*this, false) || faceNormals.size() < indices.size() / 3)
        return;
    try
    {
        CornerSet corners(*this);
        corners.useFaceNormals(faceNormals);
        corners.shareByAngle(angleDegrees, faceNormals);
        corners.rebuild(*this);
    }
    catch (const std::bad_alloc&)
    {
        reportOutOfMemory(errorMessage, "smoothing normals; the model is left as it was.");
    }
}

void ObjModel::weldVertices()
{
    if (!cornersAreComplete(*this, true))
        return;
    try
    {
        CornerSet corners(*this);
        corners.shareIdentical();
        corners.rebuild(*this);
    }
    catch (const std::bad_alloc&)
    {
        reportOutOfMemory(errorMessage, "welding vertices; the model is left as it was.");
    }
}

std::size_t NormalSmoothingTestAccess::liveCornerSets()
{
    return ::liveCornerSets;
}
