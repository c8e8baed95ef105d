/*
 * Lets a thread wait for a change to one key by comparing text snapshots of the watched part of
 * the hive. WaitForChange rereads the hive under the shared lock and builds a Snapshot for the
 * path, subtree flag and filter. If it matches the caller's earlier snapshot, HiveWatch sleeps
 * until the hive file in its folder is written or renamed over, or until the OpenKey's eventfd
 * becomes readable. OpenKey::Close sets closed before signalling, so the woken loop returns
 * ERROR_INVALID_HANDLE. The caller's before text must come from Snapshot with the same path,
 * subtree and filter, or the first comparison already differs.
 */
#include "platform/base/RegistryWatch.h"

#include "platform/base/RegistryFile.h"
#include "platform/base/SafeFile.h"
#include "platform/base/WideChar.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace registry {

// The eventfd's counter starts at zero, so it is unreadable until Close. If eventfd fails, closeFd
// stays -1 and waits on this key rely on the closed flag alone, checked only after some other
// wake.
OpenKey::OpenKey() : closeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

OpenKey::~OpenKey() {
    if (closeFd >= 0) {
        ::close(closeFd);
    }
}

void OpenKey::Close() {
    // The flag is set before the write, so the loop woken by the eventfd already sees it at its
    // next check.
    closed.store(true);
    if (closeFd >= 0) {
        const std::uint64_t one = 1;
        // Each call adds 1 to the counter; nothing reads it back, so it stays readable for every
        // later poll.
        [[maybe_unused]] auto n = ::write(closeFd, &one, sizeof one);
    }
}

// Names are the folded paths. For path HKLM\A without subtree and with REG_NOTIFY_CHANGE_NAME,
// hklm\a\b is listed and hklm\a\b\c is not. With REG_NOTIFY_CHANGE_LAST_SET, the key's own values
// are serialized, plus every descendant's values when subtree is set.
std::string Snapshot(const Hive& hive, const std::u16string& path, bool subtree, DWORD filter) {
    std::string out;
    const std::u16string folded = Fold(path);
    const std::u16string prefix = folded + u"\\";
    for (const auto& [k, key] : hive.keys) {
        const bool self = k == folded;
        const bool below = k.compare(0, prefix.size(), prefix) == 0;
        if (!self && !below) {
            continue;
        }
        // Direct child: no further separator after the prefix.
        const bool direct = below && k.find(u'\\', prefix.size()) == std::u16string::npos;
        if ((filter & REG_NOTIFY_CHANGE_NAME) && below && (subtree || direct)) {
            out += ToUtf8(k) + "\n";
        }
        if ((filter & REG_NOTIFY_CHANGE_LAST_SET) && (self || (subtree && below))) {
            Hive one;
            one.keys[k] = key;
            out += Serialize(one);
        }
    }
    return out;
}

namespace {

// Waits for the hive file to be replaced, or for the key's closing.
class HiveWatch {
public:
    // The folder is watched, not the file, because a file replaced by rename is a new inode and a
    // watch on the old one would see nothing. The folder is made first so the watch can be added
    // before the hive file exists.
    explicit HiveWatch(const fs::path& hive) : m_name(hive.filename().string()) {
        platform::MakeFolders(hive.parent_path());
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0) {
            inotify_add_watch(m_fd, hive.parent_path().c_str(),
                              IN_MOVED_TO | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE);
        }
    }
    ~HiveWatch() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    HiveWatch(const HiveWatch&) = delete;
    HiveWatch& operator=(const HiveWatch&) = delete;
    // closeFd: readable when the waiting key is closed (-1: a key that is never closed).
    void Wait(int closeFd) {
        // Without inotify it falls back to polling: the caller rereads the hive every 50 ms.
        if (m_fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return;
        }
        // Wakes for a change of the hive file itself (written in place or renamed over) or
        // the key's closing, and for nothing else: other files in the same folder (the
        // service's database, other programs' files) do not wake it, so an idle program
        // sleeps.
        while (true) {
            pollfd p[2] = {{m_fd, POLLIN, 0}, {closeFd, POLLIN, 0}};
            // With a count of 1 the closeFd slot is left out; a timeout of -1 blocks until an
            // event arrives.
            const int r = ::poll(p, closeFd >= 0 ? 2 : 1, -1);
            // On EINTR it polls again; on other errors it returns, and the caller rereads the
            // hive.
            if (r < 0 && errno != EINTR) {
                return;
            }
            if (closeFd >= 0 && (p[1].revents & POLLIN) != 0) {
                return;
            }
            if ((p[0].revents & POLLIN) == 0) {
                continue;
            }
            alignas(inotify_event) char buf[4096];
            bool relevant = false;
            ssize_t n = 0;
            // The descriptor is nonblocking, so this drains every queued event and stops at
            // EAGAIN, leaving none to wake the next poll.
            while ((n = ::read(m_fd, buf, sizeof buf)) > 0) {
                for (ssize_t off = 0; off + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                    inotify_event ev{};
                    std::memcpy(&ev, buf + off, sizeof ev);
                    const auto nameOff = off + static_cast<ssize_t>(sizeof(inotify_event));
                    // ev.len counts the name with its NUL padding, so strnlen trims it before the
                    // comparison.
                    if (ev.len > 0 && nameOff + static_cast<ssize_t>(ev.len) <= n) {
                        const char* name = buf + nameOff;
                        if (m_name == std::string(name, ::strnlen(name, ev.len))) {
                            relevant = true;
                        }
                    }
                    off = nameOff + static_cast<ssize_t>(ev.len);
                }
            }
            if (relevant) {
                return;
            }
        }
    }

private:
    std::string m_name;
    int m_fd = -1;
};

} // namespace

// The watch is set up before the first read, so a replacement landing between a read and Wait
// stays queued and wakes Wait at once.
LSTATUS WaitForChange(const std::shared_ptr<OpenKey>& open, const std::u16string& path,
                      bool subtree, DWORD filter, const std::string& before) {
    const fs::path hivePath = RegistryHivePath();
    HiveWatch watch(hivePath);
    while (true) {
        if (open && open->closed.load()) {
            return ERROR_INVALID_HANDLE;
        }
        const std::optional<std::string> now =
            ReadHive([&](const Hive& hive) -> std::optional<std::string> {
                // A missing key counts as deleted only for an open key; without one it yields an
                // empty snapshot, which is compared like any other.
                if (open && !hive.Has(path)) {
                    return std::nullopt;
                }
                return Snapshot(hive, path, subtree, filter);
            });
        if (!now) {
            return ERROR_KEY_DELETED;
        }
        if (*now != before) {
            return ERROR_SUCCESS;
        }
        watch.Wait(open ? open->closeFd : -1);
    }
}

} // namespace registry
