#include "platform/base/RegistryFile.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace registry {

HiveLock::HiveLock(const fs::path& hive, bool exclusive) {
    if (hive.empty()) {
        return; // no folder to keep the hive in: not ok, so nothing is written
    }
    std::error_code ec;
    fs::create_directories(hive.parent_path(), ec);
    const std::string lockPath = hive.string() + ".lock";
    m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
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
    if (hive.damaged) {
        // Keep the unreadable original, so that a hand edit gone wrong can be repaired: the
        // latest damaged file replaces an earlier copy (written beside it first, then renamed
        // over it, so that a failed copy leaves the earlier one whole).
        std::error_code ec;
        const fs::path backup = path.string() + ".damaged";
        const fs::path partial = backup.string() + ".tmp";
        if (fs::copy_file(path, partial, fs::copy_options::overwrite_existing, ec)) {
            fs::rename(partial, backup, ec);
        }
        if (ec) {
            fs::remove(partial, ec);
        }
    }
    const std::string text = Serialize(hive);
    const std::string tmp = path.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable.
    const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace registry
