// InputFile: chunked reading of a regular file with POSIX calls.
#include "model/InputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

InputFile::~InputFile()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

bool InputFile::open(const std::string& path)
{
    if (path.find('\0') != std::string::npos)
        return false;
    inMemory = false;
    systemError = 0;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. It does
    // not change how a regular file reads. fstat on the open descriptor, not a stat of
    // the path before, so that nothing can be swapped in between.
    descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
    {
        systemError = errno;
        return false;
    }
    struct stat status;
    const bool statted = ::fstat(descriptor, &status) == 0;
    if (!statted || !S_ISREG(status.st_mode))
    {
        // A folder is what the system itself calls EISDIR when read; a FIFO or a device is
        // refused here, not by the system.
        systemError = !statted ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
        ::close(descriptor);
        descriptor = -1;
        return false;
    }
    fileSize = static_cast<std::size_t>(status.st_size);
    fileIdentity = {static_cast<std::uint64_t>(status.st_dev),
                    static_cast<std::uint64_t>(status.st_ino)};
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    // Editors on some systems start UTF-8 text with a byte-order mark; read as text, it
    // would be part of the first line's keyword and lose that line.
    char head[3];
    if (::pread(descriptor, head, sizeof head, 0) == sizeof head &&
        std::memcmp(head, "\xEF\xBB\xBF", sizeof head) == 0)
        contentStart = sizeof head;
    return rewind();
}

void InputFile::openMemory(std::string_view bytes)
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
    inMemory = true;
    systemError = 0;
    fileSize = bytes.size();
    fileIdentity = FileIdentity();
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    memory = bytes;
    rewind();
}

namespace
{

// read() that retries when interrupted; -1 on an error.
long readSome(int descriptor, char* into, std::size_t count)
{
    for (;;)
    {
        const ssize_t got = ::read(descriptor, into, count);
        if (got >= 0 || errno != EINTR)
            return static_cast<long>(got);
    }
}

// pread() of count bytes, or of all up to the file's end; -1 on an error.
long readAt(int descriptor, std::uint64_t offset, char* into, std::size_t count)
{
    std::size_t done = 0;
    while (done < count)
    {
        const ssize_t got = ::pread(descriptor, into + done, count - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<long>(done);
}

// The last bytes of a chunk that placeChunk reads to find its last line feed: lines are
// far shorter, and one that is not is read as nextChunk reads it.
constexpr std::size_t PLACING_BYTES = 4096;

}  // namespace

bool InputFile::nextChunk(std::string_view& chunk)
{
    chunk = std::string_view();
    if (inMemory)
    {
        nextMemoryChunk(chunk);
        return true;
    }
    if (descriptor < 0)
        return false;
    // A small file needs no full chunk: zero-filling 1 MiB per read dominated the reading
    // of small files. A file that grew since fstat still fits, by the doubling below.
    if (buffer.empty())
        buffer.resize(std::min(chunkSize, fileSize + 1) + PADDING);
    // Move the unfinished line of the last chunk to the front.
    if (consumed > 0)
    {
        std::memmove(buffer.data(), buffer.data() + consumed, carried);
        consumed = 0;
    }
    while (!atEnd)
    {
        const std::size_t capacity = buffer.size() - PADDING;
        if (carried == capacity)
        {
            if (!makeRoomInLine())
                return false;
            // After a dropped line the buffer starts at its line feed, and may be full of
            // whole lines read after it.
            if (handOutWholeLines(chunk))
                return true;
            if (carried == capacity)
                buffer.resize(2 * capacity + PADDING);
            continue;
        }
        const long got =
            readSome(descriptor, buffer.data() + carried, buffer.size() - PADDING - carried);
        if (got < 0)
        {
            systemError = errno;
            return false;
        }
        if (got == 0)
        {
            atEnd = true;
            break;
        }
        carried += static_cast<std::size_t>(got);
        if (handOutWholeLines(chunk, static_cast<std::size_t>(got)))
            return true;
    }
    // The file's last line, without a line feed.
    chunk = std::string_view(buffer.data(), carried);
    consumed = carried;
    carried = 0;
    return true;
}

bool InputFile::nextChunk(std::vector<char>& into, std::string_view& chunk)
{
    if (inMemory)
    {
        // Chunks from memory stay where they are until the end: nothing to hand over.
        nextMemoryChunk(chunk);
        return true;
    }
    if (!nextChunk(chunk))
        return false;
    if (chunk.empty())
        return true;
    // The unfinished line after the chunk starts the new storage; the chunk stays where it
    // is, in the storage into now owns.
    if (into.size() < buffer.size())
        into.resize(buffer.size());
    std::memcpy(into.data(), buffer.data() + consumed, carried);
    buffer.swap(into);
    consumed = 0;
    return true;
}

void InputFile::nextMemoryChunk(std::string_view& chunk)
{
    const char* const data = memory.data();
    const std::size_t size = memory.size();
    const std::size_t begin = memoryPosition;
    if (begin >= size)
    {
        chunk = std::string_view();
        return;
    }
    // Whole lines of about chunkSize bytes, as a file's buffer holds them; a longer line
    // is one chunk of its own.
    std::size_t end = std::min(size, begin + chunkSize);
    if (end < size)
    {
        const void* lastLineFeed = ::memrchr(data + begin, '\n', end - begin);
        const void* nextLineFeed =
            lastLineFeed != nullptr ? nullptr : std::memchr(data + end, '\n', size - end);
        const void* lineFeed = lastLineFeed != nullptr ? lastLineFeed : nextLineFeed;
        end = lineFeed != nullptr
                  ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - data) + 1
                  : size;
    }
    // Lines with PADDING bytes after them are handed out in place; only the last few,
    // closer to the end, are copied to be padded.
    if (size - end < PADDING && size >= PADDING && size - PADDING > begin)
    {
        const void* lineFeed = ::memrchr(data + begin, '\n', size - PADDING - begin);
        if (lineFeed != nullptr)
            end = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - data) + 1;
    }
    if (size - end >= PADDING)
    {
        memoryPosition = end;
        chunk = memory.substr(begin, end - begin);
        return;
    }
    // The copy takes all that is left, so that it is the last chunk: a chunk handed out
    // stays where it is until the end.
    end = size;
    memoryPosition = end;
    buffer.assign(end - begin + PADDING, '\0');
    std::memcpy(buffer.data(), data + begin, end - begin);
    chunk = std::string_view(buffer.data(), end - begin);
}

bool InputFile::handOutWholeLines(std::string_view& chunk, std::size_t searched)
{
    // Only the last `searched` bytes can hold a line feed not looked at yet.
    const std::size_t from = carried - std::min(searched, carried);
    const void* lastLineFeed = ::memrchr(buffer.data() + from, '\n', carried - from);
    if (lastLineFeed == nullptr)
        return false;
    const std::size_t end =
        static_cast<std::size_t>(static_cast<const char*>(lastLineFeed) - buffer.data()) + 1;
    chunk = std::string_view(buffer.data(), end);
    consumed = end;
    carried -= end;
    return true;
}

bool InputFile::makeRoomInLine()
{
    // One unfinished line fills the buffer. Blanks that indent it mean nothing beyond the
    // first (keywords are space-delimited): one is kept. A line the caller will not use is
    // dropped up to its line feed; in one whose blank runs mean nothing, they are cut.
    char* const data = buffer.data();
    std::size_t blanks = 0;
    while (blanks < carried && data[blanks] == ' ')
        ++blanks;
    if (blanks == carried)
    {
        carried = 1;
        return true;
    }
    const LineUse use =
        lineFilter != nullptr ? lineFilter(std::string_view(data, carried)) : LineUse::Used;
    if (use == LineUse::Unused)
    {
        carried = 0;
        return skipToLineFeed();
    }
    if (use == LineUse::BlankRunsMeaningless)
    {
        std::size_t repeated = 0;
        for (std::size_t i = 1; i < carried; ++i)
            repeated += data[i] == ' ' && data[i - 1] == ' ';
        // Worth it only when it frees a good part of the buffer; else the buffer grows.
        if (repeated < carried / 4)
            return true;
        std::size_t kept = 1;
        for (std::size_t i = 1; i < carried; ++i)
            if (data[i] != ' ' || data[kept - 1] != ' ')
                data[kept++] = data[i];
        carried = kept;
    }
    return true;
}

bool InputFile::skipToLineFeed()
{
    // Read into the buffer, which holds nothing else now. The line feed and what follows
    // it stay, so that the caller sees an empty line where the dropped one was.
    for (;;)
    {
        const long got = readSome(descriptor, buffer.data(), buffer.size() - PADDING);
        if (got < 0)
        {
            systemError = errno;
            return false;
        }
        if (got == 0)
        {
            atEnd = true;
            return true;
        }
        const char* const lineFeed = static_cast<const char*>(
            std::memchr(buffer.data(), '\n', static_cast<std::size_t>(got)));
        if (lineFeed == nullptr)
            continue;
        const std::size_t dropped = static_cast<std::size_t>(lineFeed - buffer.data());
        carried = static_cast<std::size_t>(got) - dropped;
        std::memmove(buffer.data(), lineFeed, carried);
        return true;
    }
}

bool InputFile::rewind()
{
    if (inMemory)
    {
        memoryPosition = 0;
        return true;
    }
    if (descriptor < 0 || !readFrom(contentStart))
        return false;
    placeOffset = contentStart;
    return true;
}

bool InputFile::readFrom(std::uint64_t offset)
{
    if (::lseek(descriptor, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(offset))
    {
        systemError = errno;
        return false;
    }
    carried = 0;
    consumed = 0;
    atEnd = false;
    return true;
}

bool InputFile::placeChunk(std::vector<char>& storage, PlacedChunk& placed)
{
    placed = PlacedChunk();
    if (!readsInPlaces())
        return false;
    const std::size_t capacity = std::min(chunkSize, fileSize + 1);
    if (storage.size() < capacity + PADDING)
        storage.resize(capacity + PADDING);
    // The buffer a long line is read into, sized on the first call too, so that the
    // threads that place the later chunks need not allocate.
    if (buffer.size() < capacity + PADDING)
        buffer.resize(capacity + PADDING);

    // The chunk's last bytes: the last line feed among them ends it.
    const std::uint64_t start = placeOffset;
    const std::size_t placing = std::min(PLACING_BYTES, capacity);
    const std::size_t before = capacity - placing;
    char* const data = storage.data();
    const long got = readAt(descriptor, start + before, data + before, placing);
    if (got < 0)
    {
        systemError = errno;
        return false;
    }
    if (static_cast<std::size_t>(got) == placing)
    {
        if (const void* lineFeed = ::memrchr(data + before, '\n', placing))
        {
            placed.size = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - data) + 1;
            placed.offset = start;
            placed.unreadSize = before;
            placeOffset = start + placed.size;
            return true;
        }
        // A line longer than those bytes runs past the chunk: read as nextChunk reads it
        // (it may drop the line or cut its blank runs), from the chunk's start on.
        std::string_view chunk;
        if (!readFrom(start) || !nextChunk(storage, chunk))
            return false;
        placed.size = chunk.size();
        const off_t position = ::lseek(descriptor, 0, SEEK_CUR);
        if (position < 0)
        {
            systemError = errno;
            return false;
        }
        placeOffset = static_cast<std::uint64_t>(position) - carried;
        return true;
    }
    // The file ends before the chunk would: the chunk is the rest of it, read here.
    const long rest = readAt(descriptor, start, data, before);
    if (rest < 0)
    {
        systemError = errno;
        return false;
    }
    placed.size = static_cast<std::size_t>(rest) < before ? static_cast<std::size_t>(rest)
                                                          : before + static_cast<std::size_t>(got);
    placeOffset = start + placed.size;
    return true;
}

bool InputFile::readPlaced(const PlacedChunk& placed, char* storage)
{
    const long got = readAt(descriptor, placed.offset, storage, placed.unreadSize);
    if (got == static_cast<long>(placed.unreadSize))
        return true;
    // Shorter than it was when the chunk was placed: its bytes are not the file's.
    systemError = got < 0 ? errno : EIO;
    return false;
}

bool InputFile::readAll(std::string& content)
{
    content.clear();
    if (inMemory)
    {
        content.assign(memory);
        return true;
    }
    if (descriptor < 0 || !rewind())
        return false;
    // The size is only a first guess: the file may have grown or shrunk since fstat.
    content.resize(fileSize - std::min<std::size_t>(fileSize, contentStart) + 1);
    std::size_t filled = 0;
    for (;;)
    {
        if (filled == content.size())
            content.resize(content.size() * 2 + 1);
        const long got = readSome(descriptor, content.data() + filled, content.size() - filled);
        if (got < 0)
        {
            systemError = errno;
            return false;
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    content.resize(filled);
    atEnd = true;
    return true;
}
