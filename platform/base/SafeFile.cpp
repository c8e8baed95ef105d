/*
 * Creates folders and replaces files while refusing symbolic links, non-regular files and other
 * accounts' files, and reports each outcome as a FileOutcome. FileOutcome holds a refusal kind, an
 * errno value and, for OpenToOthers, a mode, which DescribeFileOutcome turns into text.
 * WriteWholeFile resolves the target's folder once through OpenPlace and does every later step
 * relative to that descriptor. It writes to an exclusively created temporary file, syncs it, sets
 * the final mode, rechecks the target and renames over it. If any step fails, the temporary file
 * is removed. OpenOwnFile, MakeOwnFileIfMissing and NarrowToOwner apply the same owner and type
 * checks to files opened in place.
 */
#include "platform/base/SafeFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// A refusal carries no errno and no mode.
FileOutcome Refused(FileRefusal why) {
    return FileOutcome{why, 0, 0};
}

// An error of 0 becomes EIO, so a Failed outcome always has an errno for strerror.
FileOutcome FailedWith(int error) {
    return FileOutcome{FileRefusal::Failed, error != 0 ? error : EIO, 0};
}

// The permissions of a new file as other programs make it: 666 less the process's umask,
// read from the kernel's account of the process (setting the umask to read it would change
// it for every thread). Without it, the owner alone.
mode_t NewFileMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        unsigned mask = 0;
        if (std::sscanf(line.c_str(), "Umask: %o", &mask) == 1) {
            // For example, a line "Umask: 0022" gives 0666 & ~022 = 0644.
            return static_cast<mode_t>(0666 & ~mask);
        }
    }
    return 0600;
}

// What may not be replaced: a link, no regular file, another account's file.
FileOutcome CheckExisting(const struct stat& info) {
    if (S_ISLNK(info.st_mode)) {
        return Refused(FileRefusal::Link);
    }
    if (!S_ISREG(info.st_mode)) {
        return Refused(FileRefusal::NotAFile);
    }
    // Ownership is compared with the effective user, the one new files are created as.
    if (info.st_uid != ::geteuid()) {
        return Refused(FileRefusal::OtherOwner);
    }
    return {};
}

// The target's folder opened, and the target's name in it.
struct Place {
    UniqueFd folder;
    std::string name;
};

// Rejects an empty target, one ending in a separator, and "." or "..". A bare name uses the
// current folder.
std::optional<Place> OpenPlace(const fs::path& target, FileOutcome& outcome) {
    if (target.empty() || !target.has_filename() || target.filename() == "." ||
        target.filename() == "..") {
        outcome = FailedWith(EINVAL);
        return std::nullopt;
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) {
        outcome = FailedWith(errno);
        return std::nullopt;
    }
    return Place{std::move(fd), target.filename().string()};
}

// A fresh name for a temporary file beside name: ".name-<random>.part", cut to fit a file
// name of the system.
std::string TemporaryName(const std::string& name) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[10] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        // Without the kernel's random numbers the exclusive creation still keeps it safe.
        static std::atomic<unsigned> counter{0};
        // Fallback seed: steady-clock ticks plus a counter that steps 7919 per call, so two calls
        // in the same tick still differ. Byte i takes bits (i % 8) * 8 upward, so bytes 8 and 9
        // repeat bytes 0 and 1.
        const auto seed = static_cast<unsigned long long>(
                              std::chrono::steady_clock::now().time_since_epoch().count()) +
                          counter.fetch_add(7919);
        for (size_t i = 0; i < sizeof random; ++i) {
            random[i] = static_cast<unsigned char>(seed >> (i % 8 * 8));
        }
    }
    // Appended in turn: a literal in front of a temporary string makes the optimiser warn.
    std::string out = ".";
    // The name is cut to 200 bytes: 1 + 200 + 1 + 10 + 5 gives at most 217 characters.
    out.append(name, 0, 200).append("-");
    for (unsigned char r : random) {
        // Each of the 10 bytes picks one of the 36 letters and digits, by remainder.
        out += kLetters[r % (sizeof kLetters - 1)];
    }
    return out + ".part";
}

// Partial writes are continued and EINTR is retried. A write of zero bytes is reported as EIO so
// the loop cannot spin.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

// None gives an empty string. Failed falls through to strerror of the stored errno.
std::string DescribeFileOutcome(const FileOutcome& outcome) {
    switch (outcome.refusal) {
    case FileRefusal::None:
        return {};
    case FileRefusal::Link:
        return "it is a symbolic link";
    case FileRefusal::OtherOwner:
        return "it belongs to another account";
    case FileRefusal::NotAFile:
        return "it is not a regular file";
    case FileRefusal::NotAFolder:
        return "it is not a folder";
    case FileRefusal::OpenToOthers: {
        char mode[8];
        // The mode is given as four octal digits, for example "0755".
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(outcome.mode & 07777));
        return std::string("other accounts may use it (mode ") + mode + ")";
    }
    case FileRefusal::SeveralNames:
        return "it has other names (hard links)";
    case FileRefusal::Failed:
        break;
    }
    return std::strerror(outcome.error);
}

// Makes missing ancestors first, recursing up to one that exists; the recursion stops at "/",
// whose parent is itself, or at an empty parent. New folders get 0700 less the umask. stat follows
// links, so a link to a folder counts as a folder.
FileOutcome MakeFolders(const fs::path& folder) {
    if (folder.empty()) {
        return {};
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        return S_ISDIR(info.st_mode) ? FileOutcome{} : Refused(FileRefusal::NotAFolder);
    }
    if (errno != ENOENT) {
        return FailedWith(errno);
    }
    const fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        if (const FileOutcome made = MakeFolders(parent); !made.ok()) {
            return made;
        }
    }
    // EEXIST is accepted, and the stat below decides whether what stands there is a folder.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return FailedWith(errno);
    }
    // Made now, or by another process meanwhile.
    if (::stat(folder.c_str(), &info) != 0) {
        return FailedWith(errno);
    }
    return S_ISDIR(info.st_mode) ? FileOutcome{} : Refused(FileRefusal::NotAFolder);
}

// Parents are made as in MakeFolders, but the last folder itself is checked with lstat. It must be
// a real folder, owned by the effective user, with no group or other bits. An existing folder of
// mode 0755 is refused with that mode, not narrowed.
FileOutcome MakePrivateFolder(const fs::path& folder) {
    // A name ending in a separator would follow a link in its place.
    const fs::path plain = folder.has_filename() ? folder : folder.parent_path();
    if (plain.empty()) {
        return FailedWith(EINVAL);
    }
    const fs::path parent = plain.parent_path();
    if (!parent.empty() && parent != plain) {
        if (const FileOutcome made = MakeFolders(parent); !made.ok()) {
            return made;
        }
    }
    if (::mkdir(plain.c_str(), 0700) != 0 && errno != EEXIST) {
        return FailedWith(errno);
    }
    struct stat info {};
    if (::lstat(plain.c_str(), &info) != 0) {
        return FailedWith(errno);
    }
    if (S_ISLNK(info.st_mode)) {
        return Refused(FileRefusal::Link);
    }
    if (!S_ISDIR(info.st_mode)) {
        return Refused(FileRefusal::NotAFolder);
    }
    if (info.st_uid != ::geteuid()) {
        return Refused(FileRefusal::OtherOwner);
    }
    if ((info.st_mode & 077) != 0) {
        return FileOutcome{FileRefusal::OpenToOthers, 0, info.st_mode & 07777};
    }
    return {};
}

// A missing target counts as replaceable.
FileOutcome CheckReplaceable(const fs::path& target) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0) {
        return errno == ENOENT ? FileOutcome{} : FailedWith(errno);
    }
    return CheckExisting(info);
}

// The final mode is the one given; else the existing file's mode; else NewFileMode for a new file.
FileOutcome WriteWholeFile(const fs::path& target, std::string_view bytes,
                           std::optional<mode_t> mode) {
    FileOutcome outcome;
    std::optional<Place> place = OpenPlace(target, outcome);
    if (!place) {
        return outcome;
    }
    const int folder = place->folder.get();
    const char* name = place->name.c_str();
    struct stat info {};
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (outcome = CheckExisting(info); !outcome.ok()) {
            return outcome;
        }
        if (!mode) {
            mode = info.st_mode & 07777;
        }
    } else if (errno != ENOENT) {
        return FailedWith(errno);
    }
    const mode_t finalMode = mode ? *mode : NewFileMode();

    std::string temporary;
    UniqueFd file;
    // Up to 100 fresh names are tried, and only a name clash (EEXIST) leads to another try. The
    // file stays 0600 while it is written, and finalMode is set only after the data is synced.
    for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
        temporary = TemporaryName(place->name);
        file = UniqueFd(::openat(folder, temporary.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.valid() && errno != EEXIST) {
            return FailedWith(errno);
        }
    }
    if (!file.valid()) {
        return FailedWith(EEXIST);
    }
    auto discard = [&](FileOutcome why) {
        ::unlinkat(folder, temporary.c_str(), 0);
        return why;
    };
    // errno is saved before Close, which may change it.
    if (!WriteAll(file.get(), bytes) || ::fsync(file.get()) != 0 ||
        ::fchmod(file.get(), finalMode) != 0) {
        const int error = errno;
        file.Close();
        return discard(FailedWith(error));
    }
    // close can report a write error that the writes did not, so its result is checked.
    if (!file.Close()) {
        return discard(FailedWith(errno));
    }
    // What stands at the name now, just before it is replaced (the rename itself replaces a
    // link that appeared meanwhile, it never writes through one).
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (outcome = CheckExisting(info); !outcome.ok()) {
            return discard(outcome);
        }
    }
    // renameat replaces the name in one step, so a reader opens either the old file or the new one
    // whole.
    if (::renameat(folder, temporary.c_str(), folder, name) != 0) {
        return discard(FailedWith(errno));
    }
    ::fsync(folder); // makes the rename itself durable
    return {};
}

// outcome may be null; the result is then kept locally. O_NOFOLLOW on a link fails with ELOOP,
// which is reported as the Link refusal. The file must also have exactly one name, so a hard link
// to another file is refused.
UniqueFd OpenOwnFile(const fs::path& path, bool create, FileOutcome* outcome) {
    FileOutcome local;
    FileOutcome& result = outcome != nullptr ? *outcome : local;
    result = {};
    // O_NONBLOCK: a named pipe planted at the name must not hold the program.
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (create ? O_CREAT : 0);
    UniqueFd fd(::open(path.c_str(), flags, 0600));
    if (!fd.valid()) {
        result = errno == ELOOP ? Refused(FileRefusal::Link) : FailedWith(errno);
        return UniqueFd();
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        result = FailedWith(errno);
        return UniqueFd();
    }
    if (result = CheckExisting(info); result.ok() && info.st_nlink != 1) {
        result = Refused(FileRefusal::SeveralNames);
    }
    if (!result.ok()) {
        return UniqueFd();
    }
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Returns true also when something already stands at the path, without checking what it is.
bool MakeOwnFileIfMissing(const fs::path& path) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    return fd.valid() || errno == EEXIST;
}

// Returns false when the file cannot be opened, fails the checks, or already has no group or other
// bits. Otherwise the mask 07700 keeps the owner and special bits, for example 0644 becomes 0600.
bool NarrowToOwner(const fs::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !CheckExisting(info).ok() ||
        (info.st_mode & 077) == 0) {
        return false;
    }
    return ::fchmod(fd.get(), info.st_mode & 07700) == 0;
}

} // namespace platform
