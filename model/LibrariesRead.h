// LibrariesRead: the MTL libraries one read has named so far, so that each is opened and
// read once however often, and under however many names, the file names it. Both lookups
// are hashed: a file may name hundreds of thousands of libraries.
#pragma once

#include "model/InputFile.h"

#include <absl/hash/hash.h>
#include <string>
#include <unordered_map>
#include <unordered_set>

struct LibrariesRead
{
    // Each path looked for, and whether it was read: a path named again is answered from
    // here, without opening it again.
    std::unordered_map<std::string, bool, absl::Hash<std::string>> byPath;
    // Each file read, whatever the path that named it (a link, "./", another spelling).
    std::unordered_set<FileIdentity, absl::Hash<FileIdentity>> files;
};
