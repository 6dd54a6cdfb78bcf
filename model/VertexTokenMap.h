// VertexTokenMap: the reader's map from face-vertex reference text to unique vertex.
// Vertices are shared exactly when their reference texts are identical. Most references are
// spelled canonically ("12", "-3/4", "5//6", "7/8/9": no '+', no leading zero, no blank, no
// trailing text), and such a text is one-to-one with its form and its signed numbers, so it
// is keyed by those numbers and needs no string at all; every other spelling is keyed by its
// text. A canonical text never equals a non-canonical one, so the two key spaces cannot
// collide, and identical texts always land in the same space with the same key.
// The two hash tables serve the rare references (past a chain's limit, ahead of the positions,
// spelled otherwise), so they are std::unordered_map: an insert that runs out of memory has
// no effect on it, where absl's flat_hash_map of the version at hand is left in a state its
// destructor crashes on, and a read that runs out must unwind cleanly. They keep absl's
// seeded hash.
#pragma once

#include "model/FaceReferences.h"

#include <absl/hash/hash.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class VertexTokenMap
{
public:
    static constexpr std::uint32_t NONE = 0xFFFFFFFFu;

    // Written position numbers up to positionCount (either sign) may take the direct slots
    // from now on: the positions read so far. The count only grows during a read.
    void allowPositions(std::size_t positionCount) { slotLimit = positionCount; }
    // Room for that many chain entries in all (one per reference of a position and a
    // texture coordinate or normal that was new), so that they need not grow, and move,
    // one doubling after another.
    void reserve(std::size_t entryCount) { entries.reserve(entryCount); }

    // The vertex stored for the canonical reference, or, when there is none, stores
    // newVertex for it and returns newVertex. Any numbers: a reference to a position not
    // read yet (or never) is kept in the hash table, and found there later as well.
    std::uint32_t findOrInsert(const FaceReference& reference, std::uint32_t newVertex)
    {
        const bool positive = reference.position > 0;
        const std::size_t slot =
            positive ? static_cast<std::size_t>(reference.position) - 1
                     : static_cast<std::size_t>(-static_cast<long long>(reference.position)) - 1;
        if (slot >= slotLimit)
            return findOrInsertHashed(reference, newVertex);
        if (reference.texCoord == 0 && reference.normal == 0)
        {
            // A reference of a position alone: one vertex per written number, no chain.
            std::vector<std::uint32_t>& vertices = positive ? positiveAlone : negativeAlone;
            if (slot >= vertices.size())
                grow(vertices, slot);
            std::uint32_t& vertex = vertices[slot];
            if (vertex == NONE)
            {
                vertex = newVertex;
                if (!overflow.empty())
                {
                    // Stored before its slot existed?
                    const auto found = overflow.find(keyOf(reference));
                    if (found != overflow.end())
                        vertex = found->second;
                }
            }
            return vertex;
        }
        std::vector<std::uint32_t>& heads = positive ? positiveHeads : negativeHeads;
        if (slot >= heads.size())
            grow(heads, slot);
        int length = 0;
        for (std::uint32_t e = heads[slot]; e != NONE; e = entries[e].next)
        {
            const Entry& entry = entries[e];
            if (entry.texCoord == reference.texCoord && entry.normal == reference.normal)
                return entry.vertex;
            ++length;
        }
        if (length == CHAIN_LIMIT)
            return findOrInsertHashed(reference, newVertex);
        if (!overflow.empty())
        {
            // Stored before its slot existed?
            const auto found = overflow.find(keyOf(reference));
            if (found != overflow.end())
                return found->second;
        }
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

    // The chain entries, in order of insertion: how many there are, and their room.
    const auto& chainEntries() const { return entries; }

    bool empty() const
    {
        return entries.empty() && textKeys.empty() && positiveAlone.empty() &&
               negativeAlone.empty();
    }
    void clear();  // empties and releases everything

private:
    std::uint32_t findOrInsertHashed(const FaceReference& reference, std::uint32_t newVertex);
    // Room for slot in a direct table, growing geometrically up to slotLimit.
    void grow(std::vector<std::uint32_t>& table, std::size_t slot);

    // Vertices of one written position number form a short chain, newest first: a
    // position usually carries one or two texture-coordinate and normal pairs, and the
    // chains follow the file's own locality where a hash table would scatter it. A chain
    // stops growing at CHAIN_LIMIT; later pairs of that position go to the hash table, so
    // that a hostile file cannot make the lookup quadratic. So do references to positions
    // beyond those read so far, which a direct table cannot hold without trusting the
    // number (2^31 of them would be 8 GiB).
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
    };
    // absl's hash, seeded per process, so that no file can be made to crowd one bucket; the
    // normal is added after it, so that the references of one position that differ in the
    // normal alone (a hub past its chain's limit) lie side by side in the table.
    struct KeyHash
    {
        std::size_t operator()(const Key& k) const noexcept
        {
            return absl::HashOf(k.position, k.texCoord) + std::uint32_t(k.normal);
        }
    };

    static Key keyOf(const FaceReference& r) { return Key{r.position, r.texCoord, r.normal}; }

    std::size_t slotLimit = 0;
    // Indexed by written position number - 1, or by -(written number) - 1 for negative
    // ones; each grown on use, up to slotLimit.
    std::vector<std::uint32_t> positiveAlone;  // vertex of the reference "p"
    std::vector<std::uint32_t> negativeAlone;
    std::vector<std::uint32_t> positiveHeads;  // newest chain entry of "p/..." references
    std::vector<std::uint32_t> negativeHeads;
    std::vector<Entry> entries;
    std::unordered_map<Key, std::uint32_t, KeyHash> overflow;  // see CHAIN_LIMIT
    std::unordered_map<std::string, std::uint32_t, absl::Hash<std::string>> textKeys;
};
