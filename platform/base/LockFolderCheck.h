#pragma once
// Why the lock folder (LockFolder in Mutex.h) cannot hold a program's named mutexes.

#include <filesystem>
#include <string>

namespace platform {

// Empty when the folder can be made, is the user's own and no other account's (MakePrivateFolder)
// and a file in it can be made and locked; else why not, for people ("it is not a folder",
// "it is a symbolic link", "other accounts may use it (mode 0777)", "no file can be made in it
// (Read-only file system)").
std::string DescribeLockFolderProblem(const std::filesystem::path& folder);

} // namespace platform
