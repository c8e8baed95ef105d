#include "platform/base/RegistryFile.h"

#include "platform/base/SafeFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace registry {

namespace {

// A file refused for what stands at its name, told on standard error once for each name and
// reason, so that a setting that cannot be kept does not vanish unsaid.
void TellRefusal(const char* what, const std::string& path, const char* outcome,
                 const platform::FileOutcome& refusal) {
    static std::mutex toldMutex;
    static std::string told;
    const std::string why = platform::DescribeFileOutcome(refusal);
    std::lock_guard lock(toldMutex);
    if (told != path + why) {
        told = path + why;
        std::fprintf(stderr, "borvanta: %s %s %s: %s\n", what, path.c_str(), outcome, why.c_str());
    }
}

} // namespace

HiveLock::HiveLock(const fs::path& hive, bool exclusive) {
    if (hive.empty()) {
        return; // no folder to keep the hive in: not ok, so nothing is written
    }
    platform::MakeFolders(hive.parent_path());
    // A lock file that is a link or another account's is not used: nothing is written then.
    const std::string lockPath = hive.string() + ".lock";
    platform::FileOutcome opened;
    m_fd = platform::OpenOwnFile(lockPath, true, &opened).release();
    if (opened.refused()) {
        TellRefusal("the registry's lock file", lockPath, "is not used", opened);
    }
    if (m_fd >= 0) {
        while (::flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
        }
    }
}

HiveLock::~HiveLock() {
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}

namespace {

// The parsed hive is cached while the file stays the same (every write replaces the file).
// Readers share the cached hive; a writer changes a copy of it.
struct Cache {
    std::mutex mutex;
    fs::path path;
    ino_t inode = 0;
    struct timespec mtime {};
    struct timespec ctime {};
    off_t size = -1;
    std::shared_ptr<const Hive> hive;
};

Cache& TheCache() {
    static Cache* cache = new Cache;
    return *cache;
}

} // namespace

std::shared_ptr<const Hive> LoadHive(const fs::path& path) {
    struct stat st {};
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    if (::stat(path.c_str(), &st) != 0) {
        return std::make_shared<const Hive>();
    }
    if (cache.hive && cache.path == path && cache.inode == st.st_ino && cache.size == st.st_size &&
        cache.mtime.tv_sec == st.st_mtim.tv_sec && cache.mtime.tv_nsec == st.st_mtim.tv_nsec &&
        cache.ctime.tv_sec == st.st_ctim.tv_sec && cache.ctime.tv_nsec == st.st_ctim.tv_nsec) {
        return cache.hive;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    cache.hive = std::make_shared<const Hive>(Parse(text.str()));
    cache.path = path;
    cache.inode = st.st_ino;
    cache.size = st.st_size;
    cache.mtime = st.st_mtim;
    cache.ctime = st.st_ctim;
    return cache.hive;
}

void CacheSavedHive(const fs::path& path, Hive&& hive) {
    struct stat st {};
    Cache& cache = TheCache();
    std::lock_guard lock(cache.mutex);
    if (::stat(path.c_str(), &st) != 0) {
        cache.hive.reset();
        return;
    }
    hive.damaged = false; // the saved file reads back whole
    cache.hive = std::make_shared<const Hive>(std::move(hive));
    cache.path = path;
    cache.inode = st.st_ino;
    cache.size = st.st_size;
    cache.mtime = st.st_mtim;
    cache.ctime = st.st_ctim;
}

bool SaveHive(const fs::path& path, const Hive& hive) {
    if (hive.damaged && platform::CheckReplaceable(path).ok()) {
        // Keep the unreadable original, so that a hand edit gone wrong can be repaired: the
        // latest damaged file replaces an earlier copy (a failed copy leaves the earlier one
        // whole).
        std::ifstream in(path, std::ios::binary);
        std::stringstream original;
        original << in.rdbuf();
        if (in) {
            platform::WriteWholeFile(path.string() + ".damaged", original.str(), 0600);
        }
    }
    const platform::FileOutcome saved = platform::WriteWholeFile(path, Serialize(hive), 0600);
    if (saved.refused()) {
        TellRefusal("the registry file", path.string(), "is not replaced", saved);
    }
    return saved.ok();
}

} // namespace registry
