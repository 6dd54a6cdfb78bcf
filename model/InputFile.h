// InputFile: a regular file opened for reading without surprises. A directory, a FIFO or a
// device is refused at open (a FIFO would block, a directory reports a size of 2^63 - 1),
// and the file is read in chunks of whole lines, so that a model of hundreds of megabytes
// is never held in memory at once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class InputFile
{
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool open(const std::string& path);  // false unless a readable regular file
    std::size_t size() const { return fileSize; }

    // The next run of whole lines (each ending in "\n", except the file's last line when
    // it has none); an empty view at the end of the file. False on a read error. A line
    // longer than the buffer grows the buffer. The view lives until the next call.
    bool nextChunk(std::string_view& chunk);
    bool rewind();  // back to the start, for another pass

    // The whole file; false on a read error.
    bool readAll(std::string& content);

private:
    static constexpr std::size_t CHUNK_SIZE = std::size_t(1) << 20;

    int descriptor = -1;
    std::size_t fileSize = 0;
    std::vector<char> buffer;
    std::size_t carried = 0;  // bytes of an unfinished line at the start of buffer
    std::size_t consumed = 0; // bytes handed out from the start of buffer by the last call
    bool atEnd = false;
};
