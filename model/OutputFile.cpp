#include "model/OutputFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Name of a temporary file beside the target: hidden, so that a listing or a glob of "*.obj"
// does not catch it, and unique within the process by a counter and across processes by the
// process id.
std::string temporaryName(const std::string& targetName)
{
    static std::atomic<unsigned> counter{0};
    // Cut long names so that the suffix still fits within a file name's 255 bytes.
    return "." + targetName.substr(0, 200) + "." + std::to_string(getpid()) + "-" +
           std::to_string(counter.fetch_add(1)) + ".tmp";
}
}  // namespace

OutputFile::~OutputFile()
{
    if (descriptor >= 0)
        close(descriptor);
    if (!temporary.empty())
        unlinkat(folder, temporary.c_str(), 0);
    if (folder >= 0)
        close(folder);
}

bool OutputFile::inspect(const std::string& path)
{
    target = path;
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
    {
        // Absent is fine; a dangling link is replaced by the new file.
        targetExists = false;
        systemError = errno == ENOENT ? 0 : errno;
        return errno == ENOENT;
    }
    if (!S_ISREG(status.st_mode))
    {
        systemError = S_ISDIR(status.st_mode) ? EISDIR : 0;
        return false;
    }
    targetExists = true;
    device = status.st_dev;
    inode = status.st_ino;
    permissions = status.st_mode & 07777;

    struct stat linkStatus;
    if (lstat(path.c_str(), &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode))
    {
        char* resolved = realpath(path.c_str(), nullptr);
        if (resolved == nullptr)
        {
            systemError = errno;
            return false;
        }
        target = resolved;
        std::free(resolved);
    }
    return true;
}

bool OutputFile::isSameFileAs(const OutputFile& other) const
{
    return targetExists && other.targetExists && device == other.device && inode == other.inode;
}

bool OutputFile::create()
{
    // The temporary file is made, renamed and removed relative to the folder itself, not
    // by path: should the folder be renamed meanwhile, the file still goes where the
    // folder went, and no temporary is left behind in it.
    const std::size_t slash = target.rfind('/');
    const std::string folderPath = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    targetName = target.substr(slash == std::string::npos ? 0 : slash + 1);
    folder = open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
    {
        systemError = errno;
        return false;
    }
    // A name some other process took meanwhile is passed over.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::string name = temporaryName(targetName);
        descriptor = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0)
        {
            temporary = std::move(name);
            // A replaced file keeps its permissions; a new one gets the usual umask's.
            if (targetExists)
                fchmod(descriptor, permissions);
            return true;
        }
        if (errno != EEXIST)
        {
            systemError = errno;
            return false;
        }
    }
    systemError = EEXIST;
    return false;
}

bool OutputFile::write(const char* data, std::size_t size)
{
    while (!failed && size > 0)
    {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            systemError = written < 0 ? errno : ENOSPC;
            failed = true;
            break;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return !failed;
}

bool OutputFile::finish()
{
    if (descriptor < 0)
        return false;
    const int closed = close(descriptor);
    if (closed != 0 && !failed)
        systemError = errno;
    descriptor = -1;
    return !failed && closed == 0;
}

bool OutputFile::commit()
{
    if (descriptor >= 0 || temporary.empty())
        return false;
    if (renameat(folder, temporary.c_str(), folder, targetName.c_str()) != 0)
    {
        systemError = errno;
        return false;
    }
    temporary.clear();
    return true;
}
