// ObjFileReader: split, parse in parallel, merge in file order, finish.
#include "model/ObjFileReader.h"

#include "model/BoxOfVertices.h"
#include "model/NumberParsing.h"
#include "model/Team.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#if defined(__linux__)
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

static_assert(sizeof(Vector3) == 3 * sizeof(float) && alignof(Vector3) == alignof(float),
              "a Vector3 is three consecutive floats");
static_assert(sizeof(FaceReference) == 3 * sizeof(float) &&
                  sizeof(std::uint64_t) <= 3 * sizeof(float),
              "a deferred vertex's numbers and line fit its position and normal slots");
// Numbers are read a word at a time from the file's chunks.
static_assert(READ_PADDING <= InputFile::PADDING, "chunks must be padded for word reads");

namespace
{

// Chunks of this size up to four threads: every thread holds a chunk and its parse (about
// ten times the chunk's bytes), and on one thread the merge then finds the parse still in
// the cache (0.86x to 0.98x the time of chunks of 1 MiB).
constexpr std::size_t CHUNK_BYTES = std::size_t(1) << 18;
// A file of fewer than four times this per thread stays on fewer threads.
constexpr std::size_t THREAD_SHARE_BYTES = std::size_t(1) << 20;
// The default's cap: beyond about eight parsing threads the merge on the calling thread is
// the bottleneck, and every thread holds a chunk and its parse in memory.
constexpr unsigned MAX_THREADS = 8;
// However many threads are asked for, at most this many parse: each holds a chunk and its parse
// (about 1 MiB on the merge's 128 KiB chunks), and beyond eight the merge is the bottleneck
// anyway. On 15 threads, 12 jobs instead of 17 kept the peak of the 2M scans at 80 instead of
// 85 MiB (1.06x one thread's) and were as fast; the passes after the merge still take every thread.
constexpr unsigned MAX_PARSING_THREADS = 10;
// Beyond this many threads, one fewer parses, so that the merge has a CPU of its own: on 6 and
// 8 threads 0.89x to 1.00x the time (scan, exported and quad 2M files, 13 alternated runs),
// with as many jobs, and so as much memory, as before; on 2 and 4 the parse is the bottleneck
// (one parsing thread fewer: 1.04x to 1.65x the time).
constexpr unsigned MERGE_ON_ITS_OWN_CPU = 4;
// The passes over a model of fewer triangles are not worth a thread.
constexpr std::size_t PARALLEL_TRIANGLES = 1u << 16;

bool isFinite(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// A triangle with a direction gives its face normal to those of its corners among the
// vertices [low, high) that have no normal yet (NaN); how many it gave it to.
inline std::size_t giveFaceNormal(const Vector3& faceNormal, const std::uint32_t* corners,
                                  float* normals, std::size_t low, std::size_t high)
{
    if (!isFinite(&faceNormal.x))
        return 0;
    std::size_t given = 0;
    for (int corner = 0; corner < 3; ++corner)
    {
        const std::size_t v = corners[corner];
        float* normal = normals + 3 * v;
        if (v >= low && v < high && std::isnan(normal[0]))
        {
            std::memcpy(normal, &faceNormal.x, 3 * sizeof(float));
            ++given;
        }
    }
    return given;
}

// The vertices no triangle gave a direction to take (0, 0, 1); missing counts them, at most.
void defaultMissingNormals(float* normals, std::size_t vertexCount, std::size_t missing)
{
    for (std::size_t v = 0; missing > 0 && v < vertexCount; ++v)
        if (std::isnan(normals[3 * v]))
        {
            normals[3 * v] = 0.0f;
            normals[3 * v + 1] = 0.0f;
            normals[3 * v + 2] = 1.0f;
        }
}

// The room for added elements (of the latest chunk) more, and as many for each of the chunks
// left. The reservation beyond the size costs address space only until it is used
// (untouched pages are never resident).
template <typename T>
std::size_t roomForTheRest(const std::vector<T>& array, std::size_t added, double chunksLeft)
{
    return array.size() + added + static_cast<std::size_t>(static_cast<double>(added) * chunksLeft);
}

// The capacity to reserve for that room, or 0 when it is there: at least half as much again
// when it grows, so that predictions creeping up one chunk after another still reallocate
// only a few times.
template <typename T>
std::size_t capacityForTheRest(const std::vector<T>& array, std::size_t added, double chunksLeft)
{
    const std::size_t wanted = roomForTheRest(array, added, chunksLeft);
    return wanted > array.capacity() ? std::max(wanted, array.capacity() + array.capacity() / 2)
                                     : 0;
}

// That room; nothing when it is there.
template <typename T>
void reserveForTheRest(std::vector<T>& array, std::size_t added, double chunksLeft)
{
    if (const std::size_t capacity = capacityForTheRest(array, added, chunksLeft))
        array.reserve(capacity);
}

// The text of a canonical reference, from its numbers and form.
std::string canonicalText(const FaceReference& written)
{
    std::string text = std::to_string(written.position);
    if (written.texCoord != 0)
        text += "/" + std::to_string(written.texCoord);
    else if (written.normal != 0)
        text += "/";
    if (written.normal != 0)
        text += "/" + std::to_string(written.normal);
    return text;
}

}  // namespace

// The file's lists a vertex takes its data from.
struct ObjFileReader::FileLists
{
    const float* positions = nullptr;
    const float* normals = nullptr;
    const float* texCoords = nullptr;
    const float* colors = nullptr;  // null while no "v" line has a colour
};

// The data of a vertex whose reference resolved: its position; its normal when it names a
// usable one, else NaN (completed from a face at the end); its texture coordinate, or (0, 0)
// stored flipped, when the model has them (uv not null); its position's colour when the
// model has them (rgb not null). False when the normal is missing.
bool ObjFileReader::copyVertex(const FaceReference& written, const ResolvedReference& resolved,
                               const FileLists& lists, float* xyz, float* normal, float* uv,
                               float* rgb)
{
    std::memcpy(xyz, lists.positions + 3 * std::size_t(resolved.position), 3 * sizeof(float));
    const float* fileNormal =
        written.normal != 0 ? lists.normals + 3 * std::size_t(resolved.normal) : nullptr;
    const bool usable = fileNormal != nullptr && isFinite(fileNormal);
    if (usable)
        std::memcpy(normal, fileNormal, 3 * sizeof(float));
    else
        normal[0] = normal[1] = normal[2] = NAN;
    if (uv != nullptr && written.texCoord != 0)
    {
        std::memcpy(uv, lists.texCoords + 2 * std::size_t(resolved.texCoord), 2 * sizeof(float));
    }
    else if (uv != nullptr)
    {
        uv[0] = 0.0f;
        uv[1] = 1.0f;
    }
    if (rgb != nullptr)
        std::memcpy(rgb, lists.colors + 3 * std::size_t(resolved.position), 3 * sizeof(float));
    return usable;
}

namespace
{

// Pages of an array's reserved room: [begin, end), page-aligned; null for none.
struct PageRange
{
    char* begin = nullptr;
    char* end = nullptr;
};

std::uintptr_t pageSize()
{
#if defined(__linux__)
    static const std::uintptr_t size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
#else
    return 4096;
#endif
}

// The whole pages of [from, to).
PageRange pagesWithin(char* from, char* to)
{
    const std::uintptr_t page = pageSize();
    char* const begin = reinterpret_cast<char*>(
        (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1));
    char* const end = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(to) & ~(page - 1));
    return begin < end ? PageRange{begin, end} : PageRange();
}

// Faults the pages in, leaving their contents as they are.
void populatePages(const PageRange& range)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // A kernel without it refuses with EINVAL, and the first writes fault as before.
    if (range.begin != nullptr)
        madvise(range.begin, static_cast<std::size_t>(range.end - range.begin),
                MADV_POPULATE_WRITE);
#else
    (void)range;
#endif
}

}  // namespace

// Where the merge's next appends to one array are about to go. The first write to each page
// of the arrays the merge grows is a fault, and the calling thread taking them one by one
// was the bottleneck of a read on several threads: a parsing thread, once it has filled a
// chunk, faults in the pages of the next two chunks' growth instead. Only about two chunks
// ahead, so that an overestimated reservation stays untouched.
class ObjFileReader::PagesAhead
{
public:
    // The pages for the next two growths of `grown` elements, the size of the latest one.
    template <typename T> PageRange next(const std::vector<T>& array, std::size_t grown)
    {
        char* const data = reinterpret_cast<char*>(const_cast<T*>(array.data()));
        if (data != arrayData)
        {
            arrayData = data;  // moved: nothing of the new room is faulted in yet
            populated = nullptr;
        }
        char* const end = data + array.size() * sizeof(T);
        char* const room = data + array.capacity() * sizeof(T);
        const PageRange range =
            pagesWithin(std::max(populated, end), std::min(room, end + 2 * grown * sizeof(T)));
        if (range.begin != nullptr)
            populated = range.end;
        return range;
    }

private:
    char* arrayData = nullptr;
    char* populated = nullptr;
};

// What a parsing thread needs to write a merged chunk's triangles and new vertices where the
// merge made room for them. The pointers stay valid while the fill is out: the merge waits
// for every fill out before any of these arrays may move (makeRoom).
struct ObjFileReader::ChunkFill
{
    std::uint32_t* indices = nullptr;  // the chunk's first triangle
    std::uint32_t firstVertex = 0;     // the first vertex the chunk makes
    float* vertices = nullptr;         // of firstVertex on: three floats per vertex
    float* normals = nullptr;
    float* texCoords = nullptr;  // two per vertex; null while no vertex has one
    float* colors = nullptr;     // three per vertex; null while no "v" line has one
    FileLists lists;
    ListSizes sizes;  // of the lists once the chunk's are appended
    PageRange pagesAhead[ObjFileReader::GROWING_ARRAYS];  // to fault in once filled
    std::size_t normalsMissing = 0;     // written by the fill: vertices made without a normal
};

struct ObjFileReader::Job
{
    std::vector<char> bytes;  // storage holding the chunk, handed over by the file
    std::string_view text;
    InputFile::PlacedChunk placed;  // its bytes still to read, when the file places chunks
    ParsedChunk parsed;
    std::vector<std::uint32_t> vertexOfNumber;  // the vertex of each of parsed's references
    ChunkFill fill;
    std::size_t number = 0;    // of the chunk in the file, from 0
    bool outOfMemory = false;  // reading or parsing the chunk ran out
};

// The parsing threads. A thread with nothing to fill takes a free job, reads the file's next
// chunk into it (placed one thread at a time, so that chunks are numbered in file order, and
// read at once) and parses it; the calling thread merges the parsed chunks in file order and
// hands their fills back to the threads, which then free the job. The end of the file, a read
// error or running out of memory takes the number of the chunk it came instead of, so that
// the merge meets it in order. Its end stops and joins the threads, whatever way the read is
// left (a fault, a read error, out of memory), so that no thread outlives the read.
struct ObjFileReader::Workers
{
    InputFile& file;
    std::mutex mutex;
    std::condition_variable workReady, mergeReady;
    bool closing = false;
    std::vector<std::thread> threads;
    std::vector<std::unique_ptr<Job>> jobs;
    std::vector<Job*> freeJobs;
    std::deque<Job*> fills;          // merged chunks to fill
    std::size_t fillsOut = 0;        // queued or being filled
    std::size_t normalsMissing = 0;  // of the fills done
    std::vector<Job*> parsed;        // parsed[number % jobs.size()], until merged
    std::mutex fileMutex;            // held while a chunk is placed (or read), and numbered
    std::size_t chunksRead = 0;      // numbered so far, under fileMutex
    bool fileEnded = false;          // under fileMutex: the last chunk is read
    bool readEnded = false;          // the same, under mutex, once the end is in place
    std::size_t chunkCount = 0;      // the number the end took, once readEnded
    bool readFailed = false;         // the end is a read error
    PagesAhead pagesAhead[GROWING_ARRAYS];
    // What the merge waits for, under mutex: a thread wakes it only once that is there.
    // Woken by every chunk parsed and every fill done, it was woken mostly in vain (the
    // chunks come out of order), and every wake costs both threads a system call.
    enum class Awaited
    {
        Nothing,
        Chunk,  // the chunk numbered awaitedChunk, or the end in its place
        Fills,  // every fill done
    };
    Awaited awaited = Awaited::Nothing;
    std::size_t awaitedChunk = 0;

    explicit Workers(InputFile& file_)
        : file(file_)
    {
    }

    // Whether what the merge waits for is there; under mutex.
    bool mergeMayGoOn() const
    {
        if (awaited == Awaited::Fills)
            return fillsOut == 0;
        const Job* slot = parsed[awaitedChunk % parsed.size()];
        return (slot != nullptr && slot->number == awaitedChunk) ||
               (readEnded && chunkCount == awaitedChunk);
    }

    // Waits, with lock held, until what the merge waits for is there.
    void waitToMerge(std::unique_lock<std::mutex>& lock, Awaited what, std::size_t chunk = 0)
    {
        awaited = what;
        awaitedChunk = chunk;
        mergeReady.wait(lock, [&] { return mergeMayGoOn(); });
        awaited = Awaited::Nothing;
    }

    // Whether a thread that changed what the merge may wait for is to wake it; under mutex.
    bool mergeToWake() const { return awaited != Awaited::Nothing && mergeMayGoOn(); }

    void work()
    {
        for (;;)
        {
            Job* job = nullptr;
            bool fill = false;
            {
                std::unique_lock<std::mutex> lock(mutex);
                workReady.wait(lock, [&] {
                    return closing || !fills.empty() || (!readEnded && !freeJobs.empty());
                });
                if (closing)
                    return;
                fill = !fills.empty();
                if (fill)
                {
                    job = fills.front();
                    fills.pop_front();
                }
                else
                {
                    job = freeJobs.back();
                    freeJobs.pop_back();
                }
            }
            if (fill)
            {
                fillChunk(*job);  // allocates nothing
                bool wake = false;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    normalsMissing += job->fill.normalsMissing;
                    --fillsOut;
                    freeJobs.push_back(job);
                    wake = mergeToWake();
                }
                // This thread reads the next chunk into the job; the merge may be waiting
                // for the fills.
                if (wake)
                    mergeReady.notify_one();
                continue;
            }
            readAndParse(job);
        }
    }

    // What reading a chunk into a job came to.
    enum class Read
    {
        Chunk,
        End,
        Failed,
        OutOfMemory,
        AlreadyEnded,  // another thread met the end first
    };

    void readAndParse(Job* job) { finishChunk(job, readChunk(job)); }

    // Reads and numbers the next chunk. What ends the reading is decided under fileMutex, so
    // that the first end is the one every thread sees; a file that places its chunks is
    // read further after the lock is let go, and an error there ends the reading too.
    Read readChunk(Job* job)
    {
        Read read = placeChunk(job);
        if (read == Read::Chunk && job->placed.unreadSize > 0 &&
            !file.readPlaced(job->placed, job->bytes.data()))
        {
            std::lock_guard<std::mutex> fileLock(fileMutex);
            fileEnded = true;
            read = Read::Failed;
        }
        return read;
    }

    Read placeChunk(Job* job)
    {
        std::lock_guard<std::mutex> fileLock(fileMutex);
        if (fileEnded)
            return Read::AlreadyEnded;
        job->number = chunksRead++;
        job->placed = InputFile::PlacedChunk();
        Read read = Read::OutOfMemory;
        try
        {
            bool ok = true;
            if (file.readsInPlaces())
            {
                ok = file.placeChunk(job->bytes, job->placed);
                job->text = std::string_view(job->bytes.data(), job->placed.size);
            }
            else
            {
                ok = file.nextChunk(job->bytes, job->text);
            }
            read = !ok ? Read::Failed : job->text.empty() ? Read::End : Read::Chunk;
        }
        catch (const std::bad_alloc&)
        {
        }
        fileEnded = read != Read::Chunk;
        return read;
    }

    // Parses a chunk read and hands it to the merge, or hands back the job and the end.
    void finishChunk(Job* job, Read read)
    {
        job->outOfMemory = read == Read::OutOfMemory;
        bool wake = false;
        if (read == Read::Chunk)
        {
            try
            {
                parseChunk(job->text, job->parsed);
            }
            catch (const std::bad_alloc&)
            {
                job->outOfMemory = true;
            }
            catch (const std::length_error&)
            {
                job->outOfMemory = true;
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (read == Read::Chunk || read == Read::OutOfMemory)
            {
                // The merge meets running out as a chunk of its own.
                parsed[job->number % parsed.size()] = job;
            }
            else
            {
                freeJobs.push_back(job);
            }
            // The earliest end counts: a chunk placed before another may fail to read
            // after the other met the end.
            const std::size_t endsAt = read == Read::OutOfMemory ? job->number + 1 : job->number;
            if (read != Read::Chunk && read != Read::AlreadyEnded &&
                (!readEnded || endsAt < chunkCount))
            {
                readEnded = true;
                chunkCount = endsAt;
                readFailed = read == Read::Failed;
            }
            wake = mergeToWake();
        }
        if (wake)
            mergeReady.notify_one();
    }

    ~Workers()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            closing = true;
        }
        workReady.notify_all();
        for (std::thread& thread : threads)
            thread.join();
    }
};

ObjFileReader::ObjFileReader(ObjModel& model_, const ObjReadOptions& options_)
    : model(model_)
    , options(options_)
{
}

unsigned ObjFileReader::availableCpus()
{
#if defined(__linux__)
    // The machine's count overstates what a process confined to a few CPUs (taskset, a
    // container's cpuset) can run on at once; a mask too large for cpu_set_t falls back.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned ObjFileReader::threadCount(const ObjReadOptions& options, std::size_t fileBytes)
{
    unsigned threads = options.threads;
    if (threads == 0)
        threads = std::min(availableCpus(), MAX_THREADS);
    threads = std::min(threads, 4 * MAX_THREADS);
    // A small file stays on one thread: every thread should get a few chunks.
    const std::size_t chunkBytes =
        options.chunkBytes != 0 ? options.chunkBytes : THREAD_SHARE_BYTES;
    const std::size_t chunks = fileBytes / chunkBytes + 1;
    return static_cast<unsigned>(
        std::min<std::size_t>(threads, std::max<std::size_t>(1, chunks / 4)));
}

bool ObjFileReader::run(InputFile& file)
{
    model.librariesRead = &librariesRead;
    file.setLineFilter(isLineUsed);
    fileBytes = file.size();
    const unsigned threads = threadCount(options, fileBytes);
    // Every thread holds a chunk and its parse, and two more are in flight: on more than
    // four threads, chunks of half the size keep the peak within a tenth of one thread's
    // (on 8 threads 81 against 86-90 MiB for the 2M scans, 1 to 7 % slower; on 15 as fast).
    const std::size_t chunkBytes = threads > 4 ? CHUNK_BYTES / 2 : CHUNK_BYTES;
    file.setChunkSize(options.chunkBytes != 0 ? options.chunkBytes : chunkBytes);

    bool ok = parseAndMerge(file, threads);
    if (!ok)
        model.errorMessage = "Failed to read a OBJ file: " + model.directory + model.fileName;
    ok = ok && resolveDeferred();
    if (ok && stopped)
    {
        model.errorMessage = std::move(stopMessage);
        ok = false;
    }
    // The lists and the map have done their work: released before the face normals take
    // their room, so that the read's peak stays low.
    releaseWorkState();
    if (ok)
    {
        endGroups();
        // One team for the passes over the whole model, which a small one is not worth.
        Team team(model.indices.size() / 3 < PARALLEL_TRIANGLES ? 1 : threads);
        computeFaceNormals(team);
        completeVertexNormals(team);
        computeBoundingBox(team);
    }
    return ok;
}

bool ObjFileReader::parseAndMerge(InputFile& file, unsigned threads)
{
    if (threads <= 1)
    {
        // One thread: each chunk is parsed where the file's buffer holds it.
        ParsedChunk parsed;
        parsed.numberEveryFace = false;
        for (;;)
        {
            std::string_view chunk;
            if (!file.nextChunk(chunk))
                return false;
            if (chunk.empty())
                return true;
            parseChunk(chunk, parsed);
            mergeChunk(parsed, nullptr);
            if (stopped && deferred.empty())
                return true;
        }
    }

    // Several threads: the workers read and parse chunks ahead, the calling thread merges
    // them in file order as they are done, and a worker fills in what the merge left to it.
    // A job is reused once its fill is done; one per thread (up to the parsing threads'
    // cap) and two more exist, so that memory stays bounded by the chunk size.
    Workers pool(file);
    const unsigned parsingThreads =
        std::min(threads > MERGE_ON_ITS_OWN_CPU ? threads - 1 : threads, MAX_PARSING_THREADS);
    const std::size_t jobCount = std::min(threads, MAX_PARSING_THREADS) + 2;
    for (std::size_t k = 0; k < jobCount; ++k)
        pool.jobs.push_back(std::make_unique<Job>());
    pool.parsed.assign(jobCount, nullptr);
    try
    {
        for (unsigned k = 0; k < parsingThreads; ++k)
            pool.threads.emplace_back([&pool] { pool.work(); });
    }
    catch (const std::system_error&)
    {
        if (pool.threads.empty())
            return parseAndMerge(file, 1);
    }
    workers = &pool;
    struct Detach
    {
        Workers*& workers;
        ~Detach() { workers = nullptr; }
    } detach{workers};

    // The first chunk is read and parsed here, while the threads read the next ones. The
    // file's buffer and every job's storage are sized here first, so that the threads,
    // which only swap them, never allocate from malloc: a thread that does gets an arena of
    // 64 MiB of address space of its own (under a limit of address space, 8 threads of them
    // failed a read that one thread's arena holds).
    Job* const first = pool.jobs.front().get();
    const Workers::Read firstRead = pool.readChunk(first);
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        for (std::size_t k = 1; k < jobCount; ++k)
        {
            pool.jobs[k]->bytes.resize(first->bytes.size());
            pool.freeJobs.push_back(pool.jobs[k].get());
        }
    }
    pool.workReady.notify_all();
    pool.finishChunk(first, firstRead);

    for (std::size_t next = 0;; ++next)
    {
        Job* job = nullptr;
        {
            std::unique_lock<std::mutex> lock(pool.mutex);
            pool.waitToMerge(lock, Workers::Awaited::Chunk, next);
            Job*& slot = pool.parsed[next % jobCount];
            if (slot == nullptr || slot->number != next)
            {
                if (pool.readFailed)
                    return false;
                break;
            }
            job = slot;
            slot = nullptr;
        }
        if (job->outOfMemory)
            throw std::bad_alloc();
        const bool fill = mergeChunk(job->parsed, job);
        {
            std::lock_guard<std::mutex> lock(pool.mutex);
            if (fill)
            {
                pool.fills.push_back(job);
                ++pool.fillsOut;
            }
            else
            {
                pool.freeJobs.push_back(job);
            }
        }
        pool.workReady.notify_one();
        if (stopped && deferred.empty())
            break;
    }
    waitForFills();
    return true;
}

void ObjFileReader::waitForFills()
{
    if (workers == nullptr)
        return;
    std::unique_lock<std::mutex> lock(workers->mutex);
    workers->waitToMerge(lock, Workers::Awaited::Fills);
    normalsMissing += workers->normalsMissing;
    workers->normalsMissing = 0;
}

template <typename T>
void ObjFileReader::makeRoom(std::vector<T>& array, std::size_t added, double chunksLeft)
{
    if (roomForTheRest(array, added, chunksLeft) <= array.capacity())
        return;
    waitForFills();
    reserveForTheRest(array, added, chunksLeft);
}

void ObjFileReader::makeEntryRoom(std::size_t added, double chunksLeft)
{
    // Grown one doubling after another, the entries were copied, and their new pages
    // faulted in, on the calling thread: a tenth of its time on eight threads. No fill
    // looks at them.
    if (const std::size_t capacity =
            capacityForTheRest(vertexTokenMap.chainEntries(), added, chunksLeft))
        vertexTokenMap.reserve(capacity);
}

bool ObjFileReader::mergeChunk(const ParsedChunk& chunk, Job* job)
{
    const std::size_t lineBase = lineCount;
    lineCount += chunk.lineCount;
    counted.positions += chunk.positions.size() / 3;
    counted.normals += chunk.normals.size() / 3;
    counted.texCoords += chunk.texCoords.size() / 2;
    if (stopped)
        return false;  // only the lists' lengths still matter
    // Arrays are sized for the rest of the file as this chunk predicts it, so that they do
    // not grow, and copy, a dozen times: never beyond what the file's bytes can hold, since
    // a chunk holds no more per byte than the file can.
    bytesMerged += chunk.bytes;
    const double chunksLeft =
        fileBytes > bytesMerged && chunk.bytes > 0
            ? static_cast<double>(fileBytes - bytesMerged) / static_cast<double>(chunk.bytes)
            : 0.0;
    const auto append = [&](std::vector<float>& list, const PageArray<float>& more) {
        makeRoom(list, more.size(), chunksLeft);
        list.insert(list.end(), more.begin(), more.end());
    };
    if (!chunk.colors.empty() || !fileColors.empty())
    {
        // Colours begin with the first "v" line that has one: the lines before it are white.
        makeRoom(fileColors, fileVertices.size() + chunk.positions.size() - fileColors.size(),
                 chunksLeft);
        fileColors.resize(fileVertices.size(), 1.0f);
        if (chunk.colors.empty())
            fileColors.resize(fileVertices.size() + chunk.positions.size(), 1.0f);
        else
            append(fileColors, chunk.colors);
    }
    append(fileVertices, chunk.positions);
    append(fileNormals, chunk.normals);
    append(fileTexCoords, chunk.texCoords);
    vertexTokenMap.allowPositions(fileVertices.size() / 3);
    if (job != nullptr && mergeForFill(chunk, *job, chunksLeft))
        return true;

    // Everything else is merged here, appending to the arrays the fills write.
    waitForFills();
    vertexOfNumber.assign(chunk.references.size(), VertexTokenMap::NONE);
    const std::size_t vertexFloats = model.vertices.size();
    const std::size_t texCoordFloats = model.texCoords.size();
    // The chunk's triangles are counted: their room is made once, before they are written.
    reserveForTheRest(model.indices, chunk.indexCount, chunksLeft);
    const std::size_t colorFloats = model.colors.size();
    mergeElements(chunk, lineBase);
    reserveForTheRest(model.colors, model.colors.size() - colorFloats, chunksLeft);
    reserveForTheRest(model.vertices, model.vertices.size() - vertexFloats, chunksLeft);
    reserveForTheRest(model.normals, model.vertices.size() - vertexFloats, chunksLeft);
    reserveForTheRest(model.texCoords, model.texCoords.size() - texCoordFloats, chunksLeft);
    return false;
}

namespace
{

// Whether the entries a reference names are known before the whole file is read: positive
// numbers within the lists read so far (lists only grow). Entries counted from the end
// are not, nor entries beyond what has been read.
bool namesEntriesReadSoFar(const FaceReference& written, const ListSizes& sizes)
{
    const auto within = [](int number, std::size_t count) {
        return number >= 0 && static_cast<std::size_t>(number) <= count;
    };
    return written.position != 0 && within(written.position, sizes.positions) &&
           within(written.texCoord, sizes.texCoords) && within(written.normal, sizes.normals);
}

// The same, with the entries: those of positive numbers, k naming entry k - 1.
bool resolvedSoFar(const FaceReference& written, const ListSizes& sizes,
                   ResolvedReference& resolved)
{
    if (!namesEntriesReadSoFar(written, sizes))
        return false;
    const auto entry = [](int number) {
        return number != 0 ? static_cast<std::uint32_t>(number - 1) : 0u;
    };
    resolved = ResolvedReference{entry(written.position), entry(written.texCoord),
                                 entry(written.normal)};
    return true;
}

}  // namespace

bool ObjFileReader::mergeForFill(const ParsedChunk& chunk, Job& job, double chunksLeft)
{
    // Only a chunk whose every face makes triangles and names entries already read: its
    // vertices are then made in the order of its reference numbers (first use), with
    // nothing to defer or report. Checked before anything changes.
    const std::size_t indexStart = model.indices.size();
    if (chunk.fault != FaceFault::None || chunk.checkedFaces != 0 ||
        indexStart + chunk.indexCount > static_cast<std::size_t>(INT_MAX))
        return false;
    const ListSizes sizes{fileVertices.size() / 3, fileTexCoords.size() / 2,
                          fileNormals.size() / 3};
    for (const ParsedReference& reference : chunk.references)
        if (!namesEntriesReadSoFar(reference.written, sizes))
            return false;

    // Groups and materials in order; a group starts and ends where the triangles before
    // its line end, which the fill writes later. A chunk of faces alone, nearly every
    // one, needs no look at its elements.
    makeRoom(model.indices, chunk.indexCount, chunksLeft);
    std::size_t indexEnd = indexStart;
    if (chunk.namingElements == 0 && !chunk.elements.empty())
    {
        if (model.currentGroupIndex == -1)
            startDefaultGroup();
        indexEnd += chunk.indexCount;
    }
    for (std::size_t k = 0; chunk.namingElements != 0 && k < chunk.elements.size(); ++k)
    {
        const ChunkElement& element = chunk.elements[k];
        if (element.kind == ChunkElement::Kind::Face && model.currentGroupIndex != -1)
        {
            indexEnd += 3 * (std::size_t(element.count) - 2);
            continue;
        }
        model.indices.resize(indexEnd);  // where the group that starts or ends here does
        if (element.kind == ChunkElement::Kind::Face)
        {
            startDefaultGroup();
            indexEnd += 3 * (std::size_t(element.count) - 2);
        }
        else
        {
            mergeElement(element);
        }
    }
    model.indices.resize(indexEnd);

    // The vertex of each distinct reference, in order of first use; a new one takes the
    // next number.
    const std::size_t entriesBefore = vertexTokenMap.chainEntries().size();
    job.vertexOfNumber.resize(chunk.references.size());
    const std::uint32_t firstVertex = static_cast<std::uint32_t>(model.vertices.size() / 3);
    std::uint32_t nextVertex = firstVertex;
    bool madeTexCoord = false;
    for (std::size_t number = 0; number < chunk.references.size(); ++number)
    {
        const ParsedReference& reference = chunk.references[number];
        const std::uint32_t vertex =
            reference.canonical ? vertexTokenMap.findOrInsert(reference.written, nextVertex)
                                : vertexTokenMap.findOrInsertText(reference.text, nextVertex);
        job.vertexOfNumber[number] = vertex;
        if (vertex == nextVertex)
        {
            ++nextVertex;
            madeTexCoord = madeTexCoord || reference.written.texCoord != 0;
        }
    }
    const std::size_t made = nextVertex - firstVertex;
    const std::size_t entriesAdded = vertexTokenMap.chainEntries().size() - entriesBefore;
    makeEntryRoom(entriesAdded, chunksLeft);
    if (madeTexCoord && !anyTexCoord)
        startTexCoords(firstVertex, nextVertex);  // no fill has written any: it may move
    const bool colored = !fileColors.empty();
    makeRoom(model.vertices, 3 * made, chunksLeft);
    makeRoom(model.normals, 3 * made, chunksLeft);
    if (anyTexCoord)
        makeRoom(model.texCoords, 2 * made, chunksLeft);
    if (colored)
        makeRoom(model.colors, 3 * (firstVertex + made) - model.colors.size(), chunksLeft);
    model.vertices.resize(3 * std::size_t(nextVertex));
    model.normals.resize(3 * std::size_t(nextVertex));
    if (anyTexCoord)
        model.texCoords.resize(2 * std::size_t(nextVertex));
    if (colored)
    {
        // The vertices made before the first colour are white.
        model.colors.resize(3 * std::size_t(firstVertex), 1.0f);
        model.colors.resize(3 * std::size_t(nextVertex));
    }

    ChunkFill& fill = job.fill;
    fill.indices = model.indices.data() + indexStart;
    fill.firstVertex = firstVertex;
    fill.vertices = model.vertices.data() + 3 * std::size_t(firstVertex);
    fill.normals = model.normals.data() + 3 * std::size_t(firstVertex);
    fill.texCoords = anyTexCoord ? model.texCoords.data() + 2 * std::size_t(firstVertex) : nullptr;
    fill.colors = colored ? model.colors.data() + 3 * std::size_t(firstVertex) : nullptr;
    fill.lists = fileLists();
    fill.sizes = sizes;
    fill.normalsMissing = 0;
    std::size_t array = 0;  // each growing array's pages, in the order of GROWING_ARRAYS
    const auto ahead = [&](const auto& values, std::size_t grown) {
        fill.pagesAhead[array] = workers->pagesAhead[array].next(values, grown);
        ++array;
    };
    ahead(model.indices, chunk.indexCount);
    ahead(model.vertices, 3 * made);
    ahead(model.normals, 3 * made);
    ahead(model.texCoords, anyTexCoord ? 2 * made : 0);
    ahead(model.colors, colored ? 3 * made : 0);
    ahead(fileVertices, chunk.positions.size());
    ahead(fileNormals, chunk.normals.size());
    ahead(fileTexCoords, chunk.texCoords.size());
    return true;
}

void ObjFileReader::fillChunk(Job& job)
{
    const ParsedChunk& chunk = job.parsed;
    const std::uint32_t* vertexOfNumber = job.vertexOfNumber.data();
    ChunkFill& fill = job.fill;
    // The merge numbered new vertices in the order of the references: a reference makes the
    // next vertex where its vertex is the next one to be made.
    std::uint32_t nextVertex = fill.firstVertex;
    for (std::size_t number = 0; number < chunk.references.size(); ++number)
    {
        if (vertexOfNumber[number] != nextVertex)
            continue;
        const std::size_t k = nextVertex - fill.firstVertex;
        ++nextVertex;
        const FaceReference& written = chunk.references[number].written;
        ResolvedReference resolved;
        resolveReference(written, fill.sizes, resolved);  // resolved at the merge
        if (!copyVertex(written, resolved, fill.lists, fill.vertices + 3 * k,
                        fill.normals + 3 * k,
                        fill.texCoords != nullptr ? fill.texCoords + 2 * k : nullptr,
                        fill.colors != nullptr ? fill.colors + 3 * k : nullptr))
            ++fill.normalsMissing;
    }
    std::uint32_t* out = fill.indices;
    for (const ChunkElement& element : chunk.elements)
    {
        if (element.kind != ChunkElement::Kind::Face)
            continue;
        const std::uint32_t* numbers = chunk.corners.data() + element.first;
        FanWriter fan(out);
        for (std::size_t i = 0; i < element.count; ++i)
            fan.add(vertexOfNumber[numbers[i]]);
        out += 3 * (std::size_t(element.count) - 2);
    }
    for (const PageRange& range : fill.pagesAhead)
        populatePages(range);
}

void ObjFileReader::mergeElements(const ParsedChunk& chunk, std::size_t lineBase)
{
    for (const ChunkElement& element : chunk.elements)
    {
        const std::size_t line = lineBase + element.line;
        switch (element.kind)
        {
        case ChunkElement::Kind::Face:
            if (!mergeFace(chunk, element, line))
                return;
            break;
        case ChunkElement::Kind::FaceCheck:
            checkReferences(chunk, element, line);
            break;
        default:
            mergeElement(element);
            break;
        }
    }
    if (chunk.fault != FaceFault::None)
        stop(readError(chunk.fault == FaceFault::InvalidReference ? "Invalid face reference"
                                                                  : "Face index out of range",
                       lineBase + chunk.faultLine, chunk.faultText));
}

void ObjFileReader::mergeElement(const ChunkElement& element)
{
    switch (element.kind)
    {
    case ChunkElement::Kind::Group:
        model.addGroup(std::string(element.text));
        if (model.currentMaterialIndex >= 0 && !model.materialAssigned)
        {
            model.groups[static_cast<std::size_t>(model.currentGroupIndex)].materialName =
                model.materials[static_cast<std::size_t>(model.currentMaterialIndex)].name;
            model.materialAssigned = true;
        }
        break;
    case ChunkElement::Kind::UseMaterial:
        selectMaterial(element.text);
        break;
    case ChunkElement::Kind::MaterialLibrary:
        model.readMtl(std::string(element.text));  // a missing library leaves its message
        model.currentMaterialIndex = -1;
        break;
    case ChunkElement::Kind::Face:
    case ChunkElement::Kind::FaceCheck:
        break;
    }
}

void ObjFileReader::startDefaultGroup()
{
    model.addGroup("ObjModel_default_group");
    if (model.currentMaterialIndex >= 0)
    {
        model.groups[static_cast<std::size_t>(model.currentGroupIndex)].materialName =
            model.materials[static_cast<std::size_t>(model.currentMaterialIndex)].name;
        model.materialAssigned = true;
    }
}

namespace
{

// The k-th reference of a face element. One kept as written and spelled canonically has no
// text in the chunk: canonicalText gives it back.
ParsedReference referenceOf(const ParsedChunk& chunk, const ChunkElement& element, std::size_t k)
{
    if (!element.asWritten)
        return chunk.references[chunk.corners[element.first + k]];
    const FaceReference& written = chunk.writtenCorners[element.first + k];
    if (written.position == 0)
        return chunk.references[static_cast<std::size_t>(written.texCoord)];
    return ParsedReference{std::string_view(), written, true};
}

}  // namespace

// Inlined by force into mergeFace, its one caller: it runs once per corner.
OBJ_FORCE_INLINE std::uint32_t ObjFileReader::vertexOfWritten(const ParsedChunk& chunk,
                                                              const FaceReference& written,
                                                              std::size_t line,
                                                              std::uint32_t& newVertex)
{
    if (written.position == 0)
    {
        const std::uint32_t vertex =
            vertexOf(chunk, static_cast<std::uint32_t>(written.texCoord), line);
        newVertex = static_cast<std::uint32_t>(model.vertices.size() / 3);
        return vertex;
    }
    const std::uint32_t vertex = vertexTokenMap.findOrInsert(written, newVertex);
    if (vertex == newVertex)
        newVertex = createVertex(written, std::string_view(), line) + 1;
    return vertex;
}

bool ObjFileReader::mergeFace(const ParsedChunk& chunk, const ChunkElement& element,
                              std::size_t line)
{
    const std::size_t count = element.count;
    if (model.currentGroupIndex == -1)
        startDefaultGroup();
    // Group offsets and counts are ints.
    const std::size_t indexCount = model.indices.size();
    if (indexCount + 3 * (count - 2) > static_cast<std::size_t>(INT_MAX))
    {
        checkReferences(chunk, element, line);  // a reference naming no entry comes first
        const ParsedReference first = referenceOf(chunk, element, 0);
        const std::string text =
            first.text.empty() ? canonicalText(first.written) : std::string(first.text);
        stop(readError("Too many triangles", line, text));
        return false;
    }

    // Each corner is resolved once, in order, as the fan is written: vertices are thus
    // created in the same order as by looking up every corner of every triangle. Triangles
    // and quads, nearly every face, are written whole, without zeroing their room first.
    // The number the next vertex made takes, kept here rather than worked out from the
    // vertices' size at every corner.
    std::uint32_t newVertex = static_cast<std::uint32_t>(model.vertices.size() / 3);
    const auto vertexOfCorner = [&](std::size_t i) {
        const std::size_t k = element.first + i;
        return element.asWritten ? vertexOfWritten(chunk, chunk.writtenCorners[k], line, newVertex)
                                 : vertexOf(chunk, chunk.corners[k], line);
    };
    if (count <= 4)
    {
        // The fan of a triangle or a quad, its corners in order: 0 1 2, then 2 3 0. Appended
        // from registers: copied from an array on the stack, the corners stored one by one
        // were loaded back two at a time, which waits on store-to-load forwarding.
        std::vector<std::uint32_t>& indices = model.indices;
        const std::uint32_t first = vertexOfCorner(0);
        const std::uint32_t second = vertexOfCorner(1);
        const std::uint32_t third = vertexOfCorner(2);
        indices.push_back(first);
        indices.push_back(second);
        indices.push_back(third);
        if (count == 4)
        {
            const std::uint32_t fourth = vertexOfCorner(3);
            indices.push_back(third);
            indices.push_back(fourth);
            indices.push_back(first);
        }
        return true;
    }
    model.indices.resize(indexCount + 3 * (count - 2));
    FanWriter fan(model.indices.data() + indexCount);
    for (std::size_t i = 0; i < count; ++i)
        fan.add(vertexOfCorner(i));
    return true;
}

std::uint32_t ObjFileReader::vertexOf(const ParsedChunk& chunk, std::uint32_t number,
                                      std::size_t line)
{
    // The chunk's first use of a reference finds or makes its vertex; its later uses
    // find it here.
    std::uint32_t& vertex = vertexOfNumber[number];
    if (vertex != VertexTokenMap::NONE)
        return vertex;
    const ParsedReference& reference = chunk.references[number];
    const std::uint32_t newVertex = static_cast<std::uint32_t>(model.vertices.size() / 3);
    vertex = reference.canonical ? vertexTokenMap.findOrInsert(reference.written, newVertex)
                                 : vertexTokenMap.findOrInsertText(reference.text, newVertex);
    if (vertex == newVertex)
        createVertex(reference.written, reference.canonical ? std::string_view() : reference.text,
                     line);
    return vertex;
}

void ObjFileReader::checkReferences(const ParsedChunk& chunk, const ChunkElement& element,
                                    std::size_t line)
{
    const ListSizes sizes{fileVertices.size() / 3, fileTexCoords.size() / 2,
                          fileNormals.size() / 3};
    for (std::size_t k = 0; k < element.count; ++k)
    {
        const ParsedReference reference = referenceOf(chunk, element, k);
        ResolvedReference resolved;
        if (resolvedSoFar(reference.written, sizes, resolved))
            continue;
        deferredDetails.push_back(
            DeferredDetail{reference.written, line,
                           reference.canonical ? std::string() : std::string(reference.text)});
        deferred.push_back(
            Deferred{VertexTokenMap::NONE, static_cast<std::uint32_t>(deferredDetails.size())});
    }
}

// Flattened: each append's growth path inlined too, which keeps the appends themselves
// inline (as calls they took a third of its instructions on a read of scans).
__attribute__((flatten)) std::uint32_t ObjFileReader::createVertex(const FaceReference& written,
                                                                   std::string_view spelling,
                                                                   std::size_t line)
{
    // What copyVertex writes, appended: on one thread this runs once per new vertex, and
    // appending costs less than making room and writing there.
    const std::uint32_t vertex = static_cast<std::uint32_t>(model.vertices.size() / 3);
    const ListSizes sizes{fileVertices.size() / 3, fileTexCoords.size() / 2,
                          fileNormals.size() / 3};
    ResolvedReference resolved;
    std::vector<float>& vertices = model.vertices;
    std::vector<float>& normals = model.normals;
    const bool resolvedNow = resolvedSoFar(written, sizes, resolved);
    if (written.texCoord != 0 && !anyTexCoord)
        startTexCoords(vertex, vertex + 1);
    if (anyTexCoord)
    {
        const float* uv = written.texCoord != 0 && resolvedNow
                              ? &fileTexCoords[2 * std::size_t(resolved.texCoord)]
                              : nullptr;
        model.texCoords.push_back(uv != nullptr ? uv[0] : 0.0f);
        model.texCoords.push_back(uv != nullptr ? uv[1] : 1.0f);
    }
    if (!fileColors.empty())
    {
        // The vertices created before the first colour are white.
        std::vector<float>& colors = model.colors;
        colors.resize(3 * std::size_t(vertex), 1.0f);
        if (resolvedNow)
            colors.insert(colors.end(), &fileColors[3 * std::size_t(resolved.position)],
                          &fileColors[3 * std::size_t(resolved.position)] + 3);
        else
            colors.insert(colors.end(), {1.0f, 1.0f, 1.0f});
    }
    if (!resolvedNow)
    {
        // Filled once the whole file's lists are known; the slots keep what resolving
        // needs until then.
        std::uint32_t detail = 0;
        if (!spelling.empty())
        {
            deferredDetails.push_back(DeferredDetail{written, line, std::string(spelling)});
            detail = static_cast<std::uint32_t>(deferredDetails.size());
        }
        deferred.push_back(Deferred{vertex, detail});
        vertices.insert(vertices.end(), 3, 0.0f);
        normals.insert(normals.end(), 3, 0.0f);
        std::memcpy(&vertices[3 * std::size_t(vertex)], &written, sizeof written);
        const std::uint64_t line64 = line;
        std::memcpy(&normals[3 * std::size_t(vertex)], &line64, sizeof line64);
        return vertex;
    }
    const float* position = &fileVertices[3 * std::size_t(resolved.position)];
    vertices.push_back(position[0]);
    vertices.push_back(position[1]);
    vertices.push_back(position[2]);
    const float* fileNormal =
        written.normal != 0 ? &fileNormals[3 * std::size_t(resolved.normal)] : nullptr;
    if (fileNormal != nullptr && isFinite(fileNormal))
    {
        normals.push_back(fileNormal[0]);
        normals.push_back(fileNormal[1]);
        normals.push_back(fileNormal[2]);
    }
    else
    {
        // Missing or unusable: filled with a face normal at the end.
        normals.push_back(NAN);
        normals.push_back(NAN);
        normals.push_back(NAN);
        ++normalsMissing;
    }
    return vertex;
}

void ObjFileReader::startTexCoords(std::size_t before, std::size_t vertexCount)
{
    // The first texture coordinate of the file: the vertices before it get (0, 0), stored
    // flipped, so that every vertex has one.
    anyTexCoord = true;
    model.texCoords.reserve(2 * vertexCount);
    for (std::size_t k = 0; k < before; ++k)
        model.texCoords.insert(model.texCoords.end(), {0.0f, 1.0f});
}

ObjFileReader::FileLists ObjFileReader::fileLists() const
{
    return FileLists{fileVertices.data(), fileNormals.data(), fileTexCoords.data(),
                     fileColors.empty() ? nullptr : fileColors.data()};
}

void ObjFileReader::selectMaterial(std::string_view nameView)
{
    const std::string name(nameView);
    // findMaterial's answer, from an index of the materials read so far.
    // A name looked for in vain is kept as -1, so that it is reported once; a library read
    // later may still define it.
    for (; materialsIndexed < model.materials.size(); ++materialsIndexed)
    {
        const auto [entry, isNew] = materialByName.try_emplace(
            model.materials[materialsIndexed].name, static_cast<int>(materialsIndexed));
        if (!isNew && entry->second < 0)
            entry->second = static_cast<int>(materialsIndexed);
    }
    const auto [found, isNew] = materialByName.try_emplace(name, -1);
    if (isNew)
        model.missingMaterials.push_back(name);
    model.currentMaterialIndex = found->second;
    model.materialAssigned = false;
    if (model.currentMaterialIndex < 0 || model.currentGroupIndex < 0)
        return;
    ObjGroup& group = model.groups[static_cast<std::size_t>(model.currentGroupIndex)];
    if (group.materialName.empty())
    {
        group.materialName = name;
        model.materialAssigned = true;
    }
    else if (group.materialName != name)
    {
        // A second material inside a group splits it; the new part is named after its
        // material.
        model.addGroup(name);
        model.groups.back().materialName = name;
    }
}

bool ObjFileReader::resolveDeferred()
{
    // In file order, so that the first reference naming no entry is the one reported; it
    // comes before any fault that stopped the merge.
    for (const Deferred& entry : deferred)
    {
        const DeferredDetail* detail =
            entry.detail != 0 ? &deferredDetails[entry.detail - 1] : nullptr;
        FaceReference written;
        std::uint64_t line = 0;
        if (entry.vertex != VertexTokenMap::NONE)
        {
            std::memcpy(static_cast<void*>(&written),
                        &model.vertices[3 * std::size_t(entry.vertex)], sizeof written);
            std::memcpy(&line, &model.normals[3 * std::size_t(entry.vertex)], sizeof line);
        }
        else
        {
            written = detail->written;
            line = detail->line;
        }
        ResolvedReference resolved;
        if (!resolveReference(written, counted, resolved))
        {
            model.errorMessage = readError(
                "Face index out of range", static_cast<std::size_t>(line),
                detail != nullptr && !detail->text.empty() ? detail->text : canonicalText(written));
            return false;
        }
        if (stopped || entry.vertex == VertexTokenMap::NONE)
            continue;
        const std::size_t vertex = entry.vertex;
        if (!fileColors.empty())
            model.colors.resize(model.vertices.size(), 1.0f);
        if (!copyVertex(written, resolved, fileLists(), &model.vertices[3 * vertex],
                        &model.normals[3 * vertex],
                        anyTexCoord ? &model.texCoords[2 * vertex] : nullptr,
                        fileColors.empty() ? nullptr : &model.colors[3 * vertex]))
            ++normalsMissing;
    }
    // Once any "v" line has a colour, every vertex has one.
    if (!fileColors.empty())
        model.colors.resize(model.vertices.size(), 1.0f);
    return true;
}

void ObjFileReader::endGroups()
{
    std::vector<ObjGroup>& groups = model.groups;
    if (model.currentGroupIndex >= 0)
    {
        ObjGroup& group = groups[static_cast<std::size_t>(model.currentGroupIndex)];
        group.indexCount = static_cast<int>(model.indices.size()) - group.indexOffset;
    }
    std::vector<ObjGroup> kept;
    kept.reserve(groups.size());
    for (ObjGroup& group : groups)
        if (group.indexCount != 0)
            kept.push_back(std::move(group));
    groups = std::move(kept);
}

void ObjFileReader::computeFaceNormals(Team& team)
{
    // The corners are handed over where they lie in vertices, three floats as a Vector3 is
    // laid out: copies built on the stack right before each call made it wait on
    // store-to-load forwarding.
    const Vector3* positions = reinterpret_cast<const Vector3*>(model.vertices.data());
    const std::uint32_t* indices = model.indices.data();
    const std::size_t triangleCount = model.indices.size() / 3;
    const unsigned parts = team.size();
    if (parts > 1 && triangleCount > model.faceNormals.capacity())
    {
        // The array's pages are faulted in on all threads first, so that sizing it (which
        // writes every element) does not take them one by one on the calling thread.
        model.faceNormals.reserve(triangleCount);
        char* const data = reinterpret_cast<char*>(model.faceNormals.data());
        const PageRange whole = pagesWithin(data, data + triangleCount * sizeof(Vector3));
        const std::size_t pages = static_cast<std::size_t>(whole.end - whole.begin) / pageSize();
        team.run([&](unsigned part) {
            const auto [first, last] = partRange(part, parts, pages);
            populatePages(PageRange{whole.begin + first * pageSize(), whole.begin + last * pageSize()});
        });
    }
    model.faceNormals.resize(triangleCount);
    Vector3* faceNormals = model.faceNormals.data();
    if (parts == 1 && normalsMissing > 0)
    {
        // One part: the vertices without a normal are completed in the same pass, each
        // taking the first triangle that uses it and has a direction, or (0, 0, 1), as
        // completeVertexNormals would give it, without reading the triangles twice.
        float* const normals = model.normals.data();
        const std::size_t vertexCount = model.vertices.size() / 3;
        std::size_t missing = normalsMissing;
        for (std::size_t t = 0; t < triangleCount; ++t)
        {
            const std::uint32_t* corners = indices + 3 * t;
            const Vector3 faceNormal = ObjModel::computeFaceNormal(
                positions[corners[0]], positions[corners[1]], positions[corners[2]]);
            faceNormals[t] = faceNormal;
            if (missing != 0)
                missing -= giveFaceNormal(faceNormal, corners, normals, 0, SIZE_MAX);  // any
        }
        defaultMissingNormals(normals, vertexCount, missing);
        normalsMissing = 0;
        return;
    }
    team.run([&](unsigned part) {
        const auto [first, last] = partRange(part, parts, triangleCount);
        for (std::size_t t = first; t < last; ++t)
            faceNormals[t] = ObjModel::computeFaceNormal(positions[indices[3 * t]],
                                                         positions[indices[3 * t + 1]],
                                                         positions[indices[3 * t + 2]]);
    });
}

void ObjFileReader::completeVertexNormals(Team& team)
{
    // A vertex without a usable normal of its own takes the normal of the first triangle
    // that uses it and has one: the triangle it was created in, unless that one has no
    // direction (zero area); (0, 0, 1) when no triangle gives one. A vertex without one is
    // marked NaN.
    if (normalsMissing == 0)
        return;
    float* const normals = model.normals.data();
    const std::uint32_t* const indices = model.indices.data();
    const Vector3* const faceNormals = model.faceNormals.data();
    const std::size_t triangleCount = model.faceNormals.size();
    const std::size_t vertexCount = model.vertices.size() / 3;

    // The triangles in parts, one per thread. The vertices first used in a part are those
    // from one past the largest vertex of the triangles before it to one past the largest
    // of the triangles up to its end: each part completes those, looking from its first
    // triangle on, so that every vertex is written by one thread and takes the triangle a
    // look through all of them in order would give it.
    const unsigned parts = team.size();
    std::vector<std::size_t> firstVertex(parts + 1, 0);  // of each part's vertices
    team.run([&](unsigned part) {
        std::size_t largest = 0;
        const auto [begin, end] = partRange(part, parts, triangleCount);
        for (std::size_t k = 3 * begin; k < 3 * end; ++k)
            largest = std::max<std::size_t>(largest, std::size_t(indices[k]) + 1);
        firstVertex[part + 1] = largest;
    });
    for (std::size_t part = 0; part < parts; ++part)
        firstVertex[part + 1] = std::max(firstVertex[part], firstVertex[part + 1]);
    std::vector<std::size_t> stillMissing(parts, 0);
    team.run([&](unsigned part) {
        const std::size_t low = firstVertex[part], high = firstVertex[part + 1];
        std::size_t missing = 0;
        for (std::size_t v = low; v < high; ++v)
            missing += std::isnan(normals[3 * v]) ? 1 : 0;
        for (std::size_t t = partRange(part, parts, triangleCount).first;
             t < triangleCount && missing > 0; ++t)
            missing -= giveFaceNormal(faceNormals[t], indices + 3 * t, normals, low, high);
        stillMissing[part] = missing;
    });
    std::size_t missing = vertexCount - firstVertex[parts];  // used by no triangle, at most
    for (std::size_t part = 0; part < parts; ++part)
        missing += stillMissing[part];
    defaultMissingNormals(normals, vertexCount, missing);
    normalsMissing = 0;
}

void ObjFileReader::computeBoundingBox(Team& team)
{
    const std::size_t vertexCount = model.vertices.size() / 3;
    const unsigned parts = team.size();
    std::vector<BoundingBox> boxes(parts, emptyBox());
    team.run([&](unsigned part) {
        const auto [begin, end] = partRange(part, parts, vertexCount);
        extendBox(boxes[part], model.vertices.data() + 3 * begin, end - begin);
    });
    model.boundingBox = emptyBox();
    for (const BoundingBox& box : boxes)
        extendBox(model.boundingBox, box);
}

void ObjFileReader::stop(std::string message)
{
    if (stopped)
        return;
    stopped = true;
    stopMessage = std::move(message);
}

void ObjFileReader::releaseWorkState()
{
    std::vector<float>().swap(fileVertices);
    std::vector<float>().swap(fileColors);
    std::vector<float>().swap(fileNormals);
    std::vector<float>().swap(fileTexCoords);
    vertexTokenMap.clear();
    std::vector<Deferred>().swap(deferred);
    std::vector<DeferredDetail>().swap(deferredDetails);
    decltype(materialByName)().swap(materialByName);
    materialsIndexed = 0;
    std::vector<std::uint32_t>().swap(vertexOfNumber);
    model.librariesRead = nullptr;
    librariesRead = LibrariesRead();
}

bool ObjFileReader::holdsWorkState() const
{
    return !fileVertices.empty() || !fileColors.empty() || !fileNormals.empty() ||
           !fileTexCoords.empty() ||
           !vertexTokenMap.empty() || !deferred.empty() || !materialByName.empty() ||
           !vertexOfNumber.empty() || !librariesRead.byPath.empty() || model.librariesRead != nullptr;
}

std::string ObjFileReader::readError(std::string_view what, std::size_t lineNumber,
                                     std::string_view text) const
{
    // A message names the fault; it need not carry a megabyte of a broken line with it.
    constexpr std::size_t SHOWN = 80;
    std::string message(what);
    message += " in ";
    message += model.fileName;
    message += " line ";
    message += std::to_string(lineNumber);
    message += ": ";
    message.append(text.substr(0, SHOWN));
    if (text.size() > SHOWN)
        message += "...";
    return message;
}
