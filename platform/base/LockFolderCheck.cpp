/*
 * Checks in order what named mutexes need from the lock folder: it is made private with
 * MakePrivateFolder, a file can be created in it, and that file can take an open-file-description
 * write lock. The first step that fails gives the reason; the probe file is closed and unlinked
 * either way.
 */
#include "platform/base/LockFolderCheck.h"

#include "platform/base/SafeFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

std::string DescribeLockFolderProblem(const std::filesystem::path& folder) {
    if (const FileOutcome made = MakePrivateFolder(folder); !made.ok()) {
        const std::string why = DescribeFileOutcome(made);
        // A refusal's description already says why (not a folder, a link, a loose mode); other
        // failures are wrapped.
        return made.refused() ? why : std::string("it cannot be made (").append(why).append(")");
    }
    std::string probe = (folder / ".borvanta-probe-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) {
        return "no file can be made in it (" + std::string(std::strerror(errno)) + ")";
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_len = 1;
    const bool locked = ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
    // errno is saved before close and unlink can overwrite it.
    const int lockError = errno;
    ::close(fd);
    ::unlink(probe.c_str());
    if (!locked) {
        return "its files cannot be locked (" + std::string(std::strerror(lockError)) + ")";
    }
    return {};
}

} // namespace platform
