// VertexTokenMap and FaceScratch: the work state of ObjModel::read.
#include "model/ReaderState.h"

// Finds or stores vertex numbers by reference numbers or by text, and releases that state after
// use. prepare must come before the first findOrInsert, which sizes its direct tables from
// positionCount. vertexGuess only reserves room, so a low guess costs reallocation, not
// correctness.
void VertexTokenMap::prepare(std::size_t positionCount_, std::size_t vertexGuess)
{
    positionCount = positionCount_;
    entries.reserve(vertexGuess);
}

std::uint32_t VertexTokenMap::insertPastChain(const FaceReference& reference,
                                              std::uint32_t newVertex)
{
    const Key key{reference.position, reference.texCoord, reference.normal};
    // try_emplace leaves an existing entry alone, so a repeated key yields its old vertex and a
    // new one yields newVertex.
    return overflow.try_emplace(key, newVertex).first->second;
}

std::uint32_t VertexTokenMap::findOrInsertText(std::string_view text, std::uint32_t newVertex)
{
    // absl may have been built with its own string_view rather than the standard one.
    const auto found = textKeys.find(absl::string_view(text.data(), text.size()));
    if (found != textKeys.end())
        return found->second;
    // The key string is built only on a miss.
    textKeys.emplace(std::string(text), newVertex);
    return newVertex;
}

void VertexTokenMap::clear()
{
    positionCount = 0;
    // Swapping with a temporary releases the memory; vector::clear would keep the capacity.
    std::vector<std::uint32_t>().swap(positiveAlone);
    std::vector<std::uint32_t>().swap(negativeAlone);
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
    std::vector<std::uint32_t>().swap(waitingNormals);
    waitingCount = 0;
    anyTexCoord = false;
    absl::flat_hash_map<std::string, int>().swap(materialByName);
    // Must return to 0 with the map, or the next read's first materials would count as entered.
    materialsIndexed = 0;
}
