// Work state of ObjModel::read, empty between reads: the map from face-vertex reference text
// to unique vertex, and the reusable lists of the face step.
// Vertices are shared exactly when their reference texts are identical. Most references are
// spelled canonically ("12", "-3/4", "5//6", "7/8/9": no '+', no leading zero, no blank, no
// trailing text), and such a text is one-to-one with its form and its signed numbers, so it
// is keyed by those numbers and needs no string at all; every other spelling is keyed by its
// text. A canonical text never equals a non-canonical one, so the two key spaces cannot
// collide, and identical texts always land in the same space with the same key.
#pragma once

#include <absl/container/flat_hash_map.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The numbers of one face-vertex reference as written (1-based, negative from the end);
// 0 marks a field the reference does not have, since 0 itself is never a valid index.
struct FaceReference
{
    int position = 0;
    int texCoord = 0;
    int normal = 0;
};

// A reference of the face being read, checked and resolved to 0-based list entries.
struct ResolvedReference
{
    std::string_view text;
    FaceReference written;
    bool canonical = false;
    std::uint32_t position = 0;
    std::uint32_t texCoord = 0;  // valid when written.texCoord != 0
    std::uint32_t normal = 0;    // valid when written.normal != 0
};

// One element line of the file being read, with its 1-based line number for messages.
struct NumberedLine
{
    std::string_view text;
    std::size_t number = 0;
};

class VertexTokenMap
{
public:
    static constexpr std::uint32_t NONE = 0xFFFFFFFFu;

    // Sizes the lookup by written position number; positionCount is the file's "v" count.
    void prepare(std::size_t positionCount, std::size_t vertexGuess);

    // The vertex stored for the canonical reference, or, when there is none, stores
    // newVertex for it and returns newVertex. The reference's numbers are within their
    // lists (checked by the caller).
    std::uint32_t findOrInsert(const FaceReference& reference, std::uint32_t newVertex)
    {
        const bool positive = reference.position > 0;
        const std::size_t slot =
            positive ? static_cast<std::size_t>(reference.position) - 1
                     : static_cast<std::size_t>(-static_cast<long long>(reference.position)) - 1;
        if (reference.texCoord == 0 && reference.normal == 0)
        {
            // A reference of a position alone: one vertex per written number, no chain.
            std::vector<std::uint32_t>& vertices = positive ? positiveAlone : negativeAlone;
            if (vertices.empty())
                vertices.assign(positionCount, NONE);
            std::uint32_t& vertex = vertices[slot];
            if (vertex == NONE)
                vertex = newVertex;
            return vertex;
        }
        std::vector<std::uint32_t>& heads = positive ? positiveHeads : negativeHeads;
        if (heads.empty())
            heads.assign(positionCount, NONE);
        int length = 0;
        for (std::uint32_t e = heads[slot]; e != NONE; e = entries[e].next)
        {
            const Entry& entry = entries[e];
            if (entry.texCoord == reference.texCoord && entry.normal == reference.normal)
                return entry.vertex;
            ++length;
        }
        if (length == CHAIN_LIMIT)
            return insertPastChain(reference, newVertex);
        Entry& entry = entries.emplace_back();
        entry.next = heads[slot];
        entry.texCoord = reference.texCoord;
        entry.normal = reference.normal;
        entry.vertex = newVertex;
        heads[slot] = static_cast<std::uint32_t>(entries.size() - 1);
        return newVertex;
    }

    // The same for a reference keyed by its text.
    std::uint32_t findOrInsertText(std::string_view text, std::uint32_t newVertex);

    bool empty() const
    {
        return entries.empty() && textKeys.empty() && positiveAlone.empty() &&
               negativeAlone.empty();
    }
    void clear();  // empties and releases everything

private:
    std::uint32_t insertPastChain(const FaceReference& reference, std::uint32_t newVertex);

    // Vertices of one written position number form a short chain, newest first: a
    // position usually carries one or two texture-coordinate and normal pairs, and the
    // chains follow the file's own locality where a hash table would scatter it. A chain
    // stops growing at CHAIN_LIMIT; later pairs of that position go to the hash table, so
    // that a hostile file cannot make the lookup quadratic.
    static constexpr int CHAIN_LIMIT = 8;

    struct Entry
    {
        std::uint32_t next = NONE;
        std::int32_t texCoord = 0;
        std::int32_t normal = 0;
        std::uint32_t vertex = 0;
    };

    struct Key
    {
        std::int32_t position, texCoord, normal;
        bool operator==(const Key& b) const
        {
            return position == b.position && texCoord == b.texCoord && normal == b.normal;
        }
        template <typename H> friend H AbslHashValue(H h, const Key& k)
        {
            return H::combine(std::move(h), k.position, k.texCoord, k.normal);
        }
    };

    std::size_t positionCount = 0;
    // Indexed by written position number - 1, or by -(written number) - 1 for negative
    // ones; each allocated on first use.
    std::vector<std::uint32_t> positiveAlone;  // vertex of the reference "p"
    std::vector<std::uint32_t> negativeAlone;
    std::vector<std::uint32_t> positiveHeads;  // newest chain entry of "p/..." references
    std::vector<std::uint32_t> negativeHeads;
    std::vector<Entry> entries;
    absl::flat_hash_map<Key, std::uint32_t> overflow;  // pairs past CHAIN_LIMIT
    absl::flat_hash_map<std::string, std::uint32_t> textKeys;
};

// Lists reused from face to face, so that a face costs no allocation, and the material
// lookup of the element lines.
struct FaceScratch
{
    // First material of each name, as findMaterial finds it, without a scan of all
    // materials per "usemtl" line: a file may name thousands. Materials only grow while a
    // file is read, so entries stay valid; materialsIndexed counts those already entered.
    absl::flat_hash_map<std::string, int> materialByName;
    std::size_t materialsIndexed = 0;

    std::vector<ResolvedReference> references;  // those that were read, in order
    std::vector<std::uint32_t> corners;         // vertex numbers, then the fan's triangles
    std::vector<std::uint32_t> pendingNormals;  // vertex, triangle: pairs awaiting a normal,
                                                // for the faces of one batch of lines
    // Vertices created in a triangle without a finite normal, which take the normal of the
    // first later triangle that uses them and has one; waitingCount are still without.
    std::vector<std::uint32_t> waitingNormals;
    std::size_t waitingCount = 0;
    bool anyTexCoord = false;  // some vertex of this read has a texture
                               // coordinate, so every vertex gets one
    void clear();
};
