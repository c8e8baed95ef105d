#pragma once
// Running a program of the build as another user. The build may lie inside a folder that other
// users cannot enter (the superuser's home folder has mode 700), and so may the temporary
// folder: what the other user runs or opens is copied to a folder that every user can enter,
// and a test asks first whether the user reaches it there, so that it says why it cannot run
// instead of passing without having run.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace testsupport {

// Makes the calling process user uid, with group uid and no other groups (a child process
// that runs something as that user calls it). False when it could not.
inline bool BecomeUser(uid_t uid) {
    return ::setgroups(0, nullptr) == 0 && ::setgid(static_cast<gid_t>(uid)) == 0 &&
           ::setuid(uid) == 0;
}

// Whether user uid may use path as mode (R_OK, W_OK, X_OK or F_OK) says: asked by a child
// process that becomes that user.
inline bool UserMayUse(uid_t uid, const std::filesystem::path& path, int mode) {
    const pid_t child = ::fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        ::_exit(BecomeUser(uid) && ::access(path.c_str(), mode) == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A folder that user uid can enter and write to, made empty in the temporary folder, or else in
// the first of /tmp, /var/tmp and /dev/shm that the user reaches; removed with the object. Only
// the superuser can run a program as another user: for any other, and where no such folder
// could be made, Problem() says why.
class FolderForAnotherUser {
public:
    FolderForAnotherUser(uid_t uid, const std::string& prefix) : m_uid(uid) {
        if (::geteuid() != 0) {
            m_problem = "running a program as another user needs the superuser";
            return;
        }
        std::error_code error;
        std::vector<std::filesystem::path> places = {std::filesystem::temp_directory_path(error)};
        for (const char* place : {"/tmp", "/var/tmp", "/dev/shm"}) {
            places.emplace_back(place);
        }
        for (const std::filesystem::path& place : places) {
            if (place.empty()) {
                continue;
            }
            std::string pattern = (place / (prefix + "XXXXXX")).string();
            if (::mkdtemp(pattern.data()) == nullptr) {
                continue;
            }
            const std::filesystem::path made = pattern;
            std::filesystem::permissions(made, std::filesystem::perms::all, error);
            if (!error && UserMayUse(uid, made, W_OK | X_OK)) {
                m_path = made;
                return;
            }
            std::filesystem::remove_all(made, error);
        }
        m_problem = "no folder that user " + std::to_string(uid) +
                    " can enter (the temporary folder, /tmp, /var/tmp, /dev/shm)";
    }
    ~FolderForAnotherUser() {
        if (!m_path.empty()) {
            std::error_code error;
            std::filesystem::remove_all(m_path, error);
        }
    }
    FolderForAnotherUser(const FolderForAnotherUser&) = delete;
    FolderForAnotherUser& operator=(const FolderForAnotherUser&) = delete;

    // Empty when the folder is there; else why the test cannot run as the other user.
    const std::string& Problem() const { return m_problem; }
    const std::filesystem::path& Path() const { return m_path; }

    // Copies program into the folder (mode 755) and returns the copy's path; an empty path,
    // with Problem() saying why, when the user cannot run the copy.
    std::filesystem::path CopyProgram(const std::filesystem::path& program) {
        if (m_path.empty()) {
            return {};
        }
        const std::filesystem::path copy = m_path / program.filename();
        std::error_code error;
        std::filesystem::copy_file(program, copy, std::filesystem::copy_options::overwrite_existing,
                                   error);
        if (!error) {
            using std::filesystem::perms;
            std::filesystem::permissions(copy,
                                         perms::owner_all | perms::group_read | perms::group_exec |
                                             perms::others_read | perms::others_exec,
                                         error);
        }
        if (error || !UserMayUse(m_uid, copy, X_OK)) {
            m_problem = "user " + std::to_string(m_uid) + " cannot run the copy of " +
                        program.string() + (error ? ": " + error.message() : std::string());
            return {};
        }
        return copy;
    }

private:
    uid_t m_uid;
    std::filesystem::path m_path;
    std::string m_problem;
};

} // namespace testsupport
