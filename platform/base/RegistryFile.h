#pragma once
// The hive file: read under a shared lock (and cached while the file stays the same), changed
// under an exclusive one and replaced atomically.

#include "platform/base/RegistryHive.h"

#include <filesystem>
#include <memory>

namespace registry {

// Holds the hive's lock file (flock) for one operation.
class HiveLock {
public:
    HiveLock(const std::filesystem::path& hive, bool exclusive);
    ~HiveLock();
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The hive as the file holds it now (empty when there is no file).
std::shared_ptr<const Hive> LoadHive(const std::filesystem::path& path);
// The hive just saved becomes the cached one, so the next reader need not parse the file
// again. Called under the hive's exclusive lock: no other writer replaced the file since.
void CacheSavedHive(const std::filesystem::path& path, Hive&& hive);
bool SaveHive(const std::filesystem::path& path, const Hive& hive);

// Runs a read-only operation on the current hive.
template <class F> auto ReadHive(F&& f) {
    const std::filesystem::path path = RegistryHivePath();
    HiveLock lock(path, false);
    const std::shared_ptr<const Hive> hive = LoadHive(path);
    return f(*hive);
}

// Runs a changing operation; f returns a status and sets changed when the hive must be saved.
template <class F> LSTATUS WriteHive(F&& f) {
    const std::filesystem::path path = RegistryHivePath();
    HiveLock lock(path, true);
    if (!lock.ok()) {
        return ERROR_ACCESS_DENIED;
    }
    Hive hive = *LoadHive(path);
    bool changed = false;
    const LSTATUS status = f(hive, changed);
    if (status == ERROR_SUCCESS && changed) {
        if (!SaveHive(path, hive)) {
            return ERROR_WRITE_FAULT;
        }
        CacheSavedHive(path, std::move(hive));
    }
    return status;
}

} // namespace registry
