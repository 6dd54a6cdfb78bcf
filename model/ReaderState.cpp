// VertexTokenMap and FaceScratch: the work state of ObjModel::read.
#include "model/ReaderState.h"

void VertexTokenMap::prepare(std::size_t positionCount_)
{
    positionCount = positionCount_;
}

std::uint32_t VertexTokenMap::findOrInsert(const FaceReference& reference,
                                           std::uint32_t newVertex)
{
    std::vector<std::uint32_t>& heads = reference.position > 0 ? positiveHeads : negativeHeads;
    if (heads.empty())
        heads.assign(positionCount, NONE);
    // The caller has checked that |position| is within 1 .. positionCount.
    const std::size_t slot = reference.position > 0
                                 ? static_cast<std::size_t>(reference.position) - 1
                                 : static_cast<std::size_t>(-static_cast<long long>(reference.position)) - 1;
    int length = 0;
    for (std::uint32_t e = heads[slot]; e != NONE; e = entries[e].next)
    {
        const Entry& entry = entries[e];
        if (entry.texCoord == reference.texCoord && entry.normal == reference.normal)
            return entry.vertex;
        ++length;
    }
    if (length < CHAIN_LIMIT)
    {
        Entry entry;
        entry.next = heads[slot];
        entry.texCoord = reference.texCoord;
        entry.normal = reference.normal;
        entry.vertex = newVertex;
        heads[slot] = static_cast<std::uint32_t>(entries.size());
        entries.push_back(entry);
        return newVertex;
    }
    const Key key{reference.position, reference.texCoord, reference.normal};
    return overflow.try_emplace(key, newVertex).first->second;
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
    positionCount = 0;
    std::vector<std::uint32_t>().swap(positiveHeads);
    std::vector<std::uint32_t>().swap(negativeHeads);
    std::vector<Entry>().swap(entries);
    absl::flat_hash_map<Key, std::uint32_t>().swap(overflow);
    absl::flat_hash_map<std::string, std::uint32_t>().swap(textKeys);
}

void FaceScratch::clear()
{
    std::vector<ResolvedReference>().swap(references);
    std::vector<std::uint32_t>().swap(corners);
    std::vector<std::uint32_t>().swap(pendingNormals);
    anyTexCoord = false;
}
