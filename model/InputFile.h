// InputFile: a regular file opened for reading without surprises. A directory, a FIFO or a
// device is refused at open (a FIFO would block, a directory reports a size of 2^63 - 1),
// as is a path holding a NUL byte (the system would open the part before it). A UTF-8
// byte-order mark at the start is not content: reading starts after it. The file is read in
// chunks of whole lines, so that a model of hundreds of megabytes is never held in memory at
// once, and a line the caller does not use is never held whole however long it is.
// Bytes already in memory read through the same calls (openMemory), in the same chunks of
// whole lines, handed out where they lie: the readers above see no difference.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A file itself, whatever the path that named it: equal for two paths (links, "./", another
// spelling) that name one file.
struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity& b) const { return device == b.device && inode == b.inode; }
    template <typename H> friend H AbslHashValue(H hash, const FileIdentity& file)
    {
        return H::combine(std::move(hash), file.device, file.inode);
    }
};

class InputFile
{
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool open(const std::string& path);  // false unless a readable regular file
    // Reads bytes, which the caller keeps alive and unchanged, as a file's content.
    void openMemory(std::string_view bytes);
    // errno of the system's last failure (ENOENT, EACCES, EISDIR for a folder, ...), 0
    // when none failed or the file was refused for what it is (a FIFO, a device).
    int error() const { return systemError; }
    std::size_t size() const { return fileSize; }
    FileIdentity identity() const { return fileIdentity; }

    // Tells, from the first bytes of a line (at least a full buffer of them, not all
    // spaces), whether the caller may need the rest of it, and whether a run of spaces in
    // it means what one space means.
    enum class LineUse
    {
        Unused,
        Used,
        BlankRunsMeaningless,
    };
    using LineFilter = LineUse (*)(std::string_view lineStart);
    void setLineFilter(LineFilter filter) { lineFilter = filter; }
    // Bytes read per chunk (at least 16), before the first call of nextChunk; 1 MiB
    // unless set. Small sizes only serve tests of the chunks' boundaries.
    void setChunkSize(std::size_t bytes) { chunkSize = bytes < 16 ? 16 : bytes; }

    // The next run of whole lines (each ending in "\n", except the file's last line when
    // it has none); an empty view at the end of the file. False on a read error. A line
    // longer than the buffer grows the buffer, unless the line filter says it is unused:
    // then its bytes are dropped and it reads as an empty line. Where runs of spaces mean
    // nothing (at the start of any line, and wherever the filter says so), they are cut to
    // one space before the buffer grows. The view lives until the next call, and at least
    // PADDING readable bytes follow its end, for readers that load words. From memory, the
    // view lives until the file is rewound or destroyed.
    bool nextChunk(std::string_view& chunk);
    // nextChunk, handing over the storage that holds the chunk: into receives it, and
    // reading goes on in into's old storage, so that the chunk outlives the next call
    // without a copy (for chunks parsed on other threads). Give back the vectors received,
    // to be reused.
    bool nextChunk(std::vector<char>& into, std::string_view& chunk);
    bool rewind();  // back to the start (after a byte-order mark), for another pass

    // Reading on several threads, from a file (not from memory): the next chunk is placed
    // under the caller's lock, which reads only its last bytes, and the rest of its bytes
    // are read after the lock is let go, while other threads place and read theirs. Read
    // whole under the lock, chunks kept the threads of an 8-thread read waiting for it for
    // a fifth of their time.
    bool readsInPlaces() const { return descriptor >= 0 && !inMemory; }
    struct PlacedChunk
    {
        std::size_t size = 0;        // of the chunk, at storage's start; 0 at the file's end
        std::uint64_t offset = 0;    // in the file, of the bytes still to read
        std::size_t unreadSize = 0;  // still to read to storage's start; 0 when all are in
    };
    // The next chunk of whole lines, in place of nextChunk(storage, ...), and cut where
    // that may cut it: the lines are the same. storage is sized here when it is short (on
    // the first call). False on a read error.
    bool placeChunk(std::vector<char>& storage, PlacedChunk& placed);
    // The rest of a placed chunk's bytes, into the storage placeChunk was given; from any
    // number of threads at once. False on a read error, or when the file has shrunk.
    bool readPlaced(const PlacedChunk& placed, char* storage);

    // The whole file, without a byte-order mark; false on a read error.
    bool readAll(std::string& content);

    static constexpr std::size_t PADDING = 16;

private:
    std::size_t chunkSize = std::size_t(1) << 20;

    // Hands out the lines up to the last line feed of the buffer's carried bytes, looking
    // at the last `searched` of them only; false when there is none.
    bool handOutWholeLines(std::string_view& chunk, std::size_t searched = SIZE_MAX);
    // With one unfinished line filling the buffer: shortens it where that changes nothing
    // for the caller (or drops it whole, its line feed then at the buffer's start); the
    // buffer stays full when nothing can go. False on a read error.
    bool makeRoomInLine();
    // nextChunk's reading from offset on, with nothing carried; false on a seek error.
    bool readFrom(std::uint64_t offset);
    // Drops the bytes up to the next line feed from the file; false on a read error.
    bool skipToLineFeed();
    // nextChunk from memory: whole lines where they lie, the last ones copied into buffer
    // when fewer than PADDING bytes follow them.
    void nextMemoryChunk(std::string_view& chunk);

    int descriptor = -1;
    std::size_t fileSize = 0;
    FileIdentity fileIdentity;
    std::vector<char> buffer;
    std::size_t carried = 0;   // bytes of an unfinished line at the start of buffer
    std::size_t consumed = 0;  // bytes handed out from the start of buffer by the last call
    bool atEnd = false;
    std::uint64_t contentStart = 0;   // 3 after a byte-order mark, else 0
    LineFilter lineFilter = nullptr;  // none: every line may be needed
    std::uint64_t placeOffset = 0;    // of the next chunk placeChunk places
    // Also set by readPlaced on other threads.
    std::atomic<int> systemError{0};

    bool inMemory = false;
    std::string_view memory;         // the content, without a byte-order mark
    std::size_t memoryPosition = 0;  // of the next chunk in memory
};
