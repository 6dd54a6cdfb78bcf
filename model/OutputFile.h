// OutputFile: a file that replaces its target only once it is complete. Its text goes to a
// temporary file beside the target, and commit() renames that into place, so that a write
// that fails halfway (a full disk, out of memory) leaves the target as it was and leaves
// nothing behind. Only a regular file or nothing may stand at the target: a FIFO would block
// the write, and a folder or device is no file to replace.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

class OutputFile
{
public:
    OutputFile() = default;
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Looks at what stands at path; false unless it is absent or a regular file. A symbolic
    // link to a regular file is followed: the file it leads to is replaced, the link stays.
    bool inspect(const std::string& path);
    // True when both targets exist and are one file (equal device and inode), as with a hard
    // or symbolic link between them.
    bool isSameFileAs(const OutputFile& other) const;

    // Creates the temporary file beside the inspected target, with the target's permission
    // bits when it exists; false when the folder does not allow it. From here on the file
    // goes into that folder, wherever it is moved: commit renames the temporary file there,
    // and the destructor removes it there.
    bool create();
    // Appends bytes; false once any write failed (and from then on).
    bool write(const char* data, std::size_t size);
    // Closes the temporary file; false when a write or the close failed.
    bool finish();
    // Renames the finished temporary file into place; false when that fails.
    bool commit();
    // errno of the system's last failure here (EISDIR for a folder at the target), 0 when
    // none failed or the target was refused for what it is (a FIFO, a device).
    int error() const { return systemError; }

private:
    std::string target;  // where the file goes: the given path, or where its link leads
    int folder = -1;     // target's folder, opened by create: the files' names are in it
    std::string targetName;
    std::string temporary;  // name in folder
    bool targetExists = false;
    dev_t device = 0;
    ino_t inode = 0;
    mode_t permissions = 0;
    int descriptor = -1;
    bool failed = false;
    int systemError = 0;
};
