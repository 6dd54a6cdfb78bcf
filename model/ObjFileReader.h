// ObjFileReader: the steps of ObjModel::read and their work state, private to the reader.
// The algorithm, one pass over the file:
//   1. split: InputFile hands out chunks of whole lines, one after the other (on several
//      threads, to whichever parsing thread is free, placed one at a time and numbered in
//      order, their bytes read by the threads at once);
//   2. parse: each chunk is parsed on its own (ObjChunkParser), on several threads at once
//      when the file is large enough;
//   3. merge: the chunks are merged in file order on the calling thread: lists appended,
//      groups and materials, vertex sharing by reference text, triangles. On several
//      threads the calling thread only looks up each chunk's distinct references (which its
//      parse numbered) in order, and makes room; a parsing thread then writes the chunk's
//      triangles and new vertices in place (its fill), while the next chunks are merged;
//   4. finish: references that named entries not read yet are resolved against the whole
//      file's lists, face normals are computed, vertices created without a normal take the
//      first usable face normal, and the box is computed (each in parts on several threads
//      for a large model).
// Every step is deterministic per chunk or runs in file order, so the model is the same,
// bit for bit, whatever the thread count and wherever the chunks are cut; so is the first
// error and its line.
#pragma once

#include "model/FaceReferences.h"
#include "model/InputFile.h"
#include "model/LibrariesRead.h"
#include "model/ObjChunkParser.h"
#include "model/ObjModel.h"
#include "model/VertexTokenMap.h"

#include <absl/hash/hash.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Team;

class ObjFileReader
{
public:
    // Fills model, a fresh one whose directory and fileName name the file.
    ObjFileReader(ObjModel& model, const ObjReadOptions& options);

    // False when the file is rejected or cannot be read; model.errorMessage says why.
    bool run(InputFile& file);

    // The threads a read of a file of fileBytes uses with these options.
    static unsigned threadCount(const ObjReadOptions& options, std::size_t fileBytes);
    // The CPUs the calling thread may run on (its affinity mask), at least 1.
    static unsigned availableCpus();

    // For tests: whether the reader still holds work state (it releases it at the end).
    bool holdsWorkState() const;

private:
    struct Job;
    struct Workers;
    struct ChunkFill;
    struct FileLists;
    class PagesAhead;
    // The arrays a merge on several threads grows: the model's indices, vertices, normals,
    // texture coordinates and colours, and the file's three lists.
    static constexpr std::size_t GROWING_ARRAYS = 8;

    bool parseAndMerge(InputFile& file, unsigned threads);
    // Merges the next chunk in file order. Given a job (several threads), a chunk that only
    // makes triangles of references resolved so far is merged without its triangles and
    // new vertices, which the job's fill then describes: true when it does.
    bool mergeChunk(const ParsedChunk& chunk, Job* job);
    bool mergeForFill(const ParsedChunk& chunk, Job& job, double chunksLeft);
    // Room for added more elements, and for the rest of the file as the chunk predicts it;
    // the fills still out write into these arrays where they lie, so they are waited for
    // before any array moves.
    template <typename T> void makeRoom(std::vector<T>& array, std::size_t added, double chunksLeft);
    // The same for the map's chain entries, which the lookups of a chunk added to.
    void makeEntryRoom(std::size_t added, double chunksLeft);
    void waitForFills();
    static void fillChunk(Job& job);
    void mergeElements(const ParsedChunk& chunk, std::size_t lineBase);
    void mergeElement(const ChunkElement& element);  // a group, material or library line
    void startDefaultGroup();
    bool mergeFace(const ParsedChunk& chunk, const ChunkElement& element, std::size_t line);
    void checkReferences(const ParsedChunk& chunk, const ChunkElement& element, std::size_t line);
    std::uint32_t vertexOf(const ParsedChunk& chunk, std::uint32_t number, std::size_t line);
    // The same for a corner kept as written (ParsedChunk::writtenCorners); newVertex is the
    // number of the next vertex made, kept up to date.
    std::uint32_t vertexOfWritten(const ParsedChunk& chunk, const FaceReference& written,
                                  std::size_t line, std::uint32_t& newVertex);
    // spelling: the text of a reference not spelled canonically, empty for a canonical one.
    std::uint32_t createVertex(const FaceReference& written, std::string_view spelling,
                               std::size_t line);
    // The file's first texture coordinate, of vertex `before`: the vertices before it get
    // theirs, with room for vertexCount.
    void startTexCoords(std::size_t before, std::size_t vertexCount);
    FileLists fileLists() const;
    // The data of a vertex whose reference resolved, from the file's lists.
    static bool copyVertex(const FaceReference& written, const ResolvedReference& resolved,
                           const FileLists& lists, float* xyz, float* normal, float* uv,
                           float* rgb);
    void selectMaterial(std::string_view name);
    bool resolveDeferred();
    void endGroups();
    // The passes over the whole model, in a part per thread of the team.
    void computeFaceNormals(Team& team);
    void completeVertexNormals(Team& team);
    void computeBoundingBox(Team& team);  // as the model's own, in parts
    void releaseWorkState();
    void stop(std::string message);  // the first fault met in file order
    std::string readError(std::string_view what, std::size_t lineNumber,
                          std::string_view text) const;

    ObjModel& model;
    ObjReadOptions options;

    // The three lists of the file so far, in file order.
    std::vector<float> fileVertices;   // "v" lines, x, y, z
    std::vector<float> fileColors;     // "v" lines, r, g, b, once one has a colour
    std::vector<float> fileNormals;    // "vn" lines, normalised
    std::vector<float> fileTexCoords;  // "vt" lines, u and flipped v
    VertexTokenMap vertexTokenMap;     // face-vertex reference text -> unique vertex
    std::size_t lineCount = 0;         // lines of the chunks merged so far
    std::size_t fileBytes = 0;         // as the file was opened
    std::size_t bytesMerged = 0;       // of the chunks merged so far
    ListSizes counted;                 // list lines so far, also after a fault

    // A vertex whose reference named an entry beyond the lists read so far, or counted
    // from their end: resolved once the whole file is read. Meanwhile its written numbers
    // wait in its own position slot and its line number in its normal slot, so that a file
    // of references counted from the end costs 8 bytes more per vertex, not 50.
    struct Deferred
    {
        std::uint32_t vertex = VertexTokenMap::NONE;  // NONE: a reference only checked
        std::uint32_t detail = 0;  // 1 + its entry in deferredDetails, or 0 for none
    };
    // What the slots cannot hold: the text of a reference not spelled canonically (a
    // canonical one's numbers give it back), and all of a reference only checked.
    struct DeferredDetail
    {
        FaceReference written;
        std::size_t line = 0;
        std::string text;
    };
    std::vector<Deferred> deferred;
    std::vector<DeferredDetail> deferredDetails;

    // First material of each name, as findMaterial finds it, without a scan of all
    // materials per "usemtl" line: a file may name thousands. Materials only grow while a
    // file is read, so entries stay valid; materialsIndexed counts those already entered.
    // std::unordered_map with absl's hash, as in VertexTokenMap: it stays sound when an
    // insert runs out of memory.
    std::unordered_map<std::string, int, absl::Hash<std::string>> materialByName;
    std::size_t materialsIndexed = 0;
    LibrariesRead librariesRead;

    // The vertex of each of the merged chunk's reference numbers, NONE until its first use.
    std::vector<std::uint32_t> vertexOfNumber;
    Workers* workers = nullptr;  // the parsing threads, while a read runs on several
    bool anyTexCoord = false;  // some vertex has a texture coordinate, so every vertex gets one
    std::size_t normalsMissing = 0;  // vertices awaiting a face normal (marked NaN)

    bool stopped = false;  // a fault was met; the rest of the file only counts its lists
    std::string stopMessage;
};
