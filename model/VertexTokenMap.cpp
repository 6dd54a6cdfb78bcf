// VertexTokenMap: vertices by reference numbers, or by text for other spellings.
#include "model/VertexTokenMap.h"

#include <algorithm>

std::uint32_t VertexTokenMap::findOrInsertHashed(const FaceReference& reference,
                                                 std::uint32_t newVertex)
{
    return overflow.try_emplace(keyOf(reference), newVertex).first->second;
}

void VertexTokenMap::grow(std::vector<std::uint32_t>& table, std::size_t slot)
{
    table.resize(std::min(slotLimit, std::max(2 * table.size(), slot + 1)), NONE);
}

std::uint32_t VertexTokenMap::findOrInsertText(std::string_view text, std::uint32_t newVertex)
{
    // absl may have been built with its own string_view rather than the standard one.
    const auto found = textKeys.find(absl::string_view(text.data(), text.size()));
    if (found != textKeys.end())
        return found->second;
    textKeys.emplace(std::string(text), newVertex);
    return newVertex;
}

void VertexTokenMap::clear()
{
    slotLimit = 0;
    std::vector<std::uint32_t>().swap(positiveAlone);
    std::vector<std::uint32_t>().swap(negativeAlone);
    std::vector<std::uint32_t>().swap(positiveHeads);
    std::vector<std::uint32_t>().swap(negativeHeads);
    std::vector<Entry>().swap(entries);
    absl::flat_hash_map<Key, std::uint32_t>().swap(overflow);
    absl::flat_hash_map<std::string, std::uint32_t>().swap(textKeys);
}
