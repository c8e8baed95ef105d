#pragma once
// Waiting for a change of a key: the part of the hive a watch looks at, compared before and
// after each replacement of the hive file.

#include "platform/base/RegistryHive.h"

#include <atomic>
#include <memory>
#include <string>

namespace registry {

// An open key's handle: its path, and whether (and a descriptor readable once) it was closed,
// so that a thread waiting for a change of the key wakes.
struct OpenKey {
    OpenKey();
    ~OpenKey();
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    void Close();

    std::u16string path;
    std::atomic<bool> closed{false};
    // Readable once the key is closed, so that a thread waiting for a change of the key wakes.
    int closeFd = -1;
};

// What a watch of the key with that filter sees of the hive.
std::string Snapshot(const Hive& hive, const std::u16string& path, bool subtree, DWORD filter);
// Waits until the snapshot differs from before (ERROR_SUCCESS), the key is deleted
// (ERROR_KEY_DELETED) or the open key is closed (ERROR_INVALID_HANDLE).
LSTATUS WaitForChange(const std::shared_ptr<OpenKey>& open, const std::u16string& path,
                      bool subtree, DWORD filter, const std::string& before);

} // namespace registry
