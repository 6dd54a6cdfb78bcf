// VertexTokenMap: vertices by reference numbers, or by text for other spellings.
#include "model/VertexTokenMap.h"

#include <algorithm>

// Holds the slower paths of the vertex lookup: the two hash tables, the growth of the direct
// tables and the release of it all.
std::uint32_t VertexTokenMap::findOrInsertHashed(const FaceReference& reference,
                                                 std::uint32_t newVertex)
{
    return overflow.try_emplace(keyOf(reference), newVertex).first->second;
}

void VertexTokenMap::grow(std::vector<std::uint32_t>& table, std::size_t slot)
{
    // Callers ensure slot < slotLimit, so the capped size still covers slot. With size 100 and
    // limit 1000, slot 100 gives 200 and slot 600 gives 601.
    table.resize(std::min(slotLimit, std::max(2 * table.size(), slot + 1)), NONE);
}

std::uint32_t VertexTokenMap::findOrInsertText(std::string_view text, std::uint32_t newVertex)
{
    return textKeys.try_emplace(std::string(text), newVertex).first->second;
}

void VertexTokenMap::clear()
{
    // At 0, numbered references go to the hash table until allowPositions is called.
    slotLimit = 0;
    std::vector<std::uint32_t>().swap(positiveAlone);
    std::vector<std::uint32_t>().swap(negativeAlone);
    std::vector<std::uint32_t>().swap(positiveHeads);
    std::vector<std::uint32_t>().swap(negativeHeads);
    std::vector<Entry>().swap(entries);
    decltype(overflow)().swap(overflow);
    decltype(textKeys)().swap(textKeys);
}
