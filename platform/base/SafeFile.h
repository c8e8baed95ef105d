#pragma once
// The one way the programs make files and folders, safe in folders other accounts may write
// (the temporary folder, a group's shared folder):
// - a file written whole goes to a new temporary file of its own (made exclusively, never
//   through a link, readable by the owner only until complete) beside the target, and is
//   renamed over the target once it is on disk: the target is either the old file or the
//   new one, and a failure leaves it as it was;
// - a target that is a symbolic link, another account's file or no regular file is refused;
// - lock and journal files are opened without following links and used only when they are
//   regular files of the user's own with no other name;
// - a private folder (the lock folder) is used only when it is a real folder of the user's
//   own that no other account may enter; folders are made with mode 700.

#include "platform/base/UniqueFd.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

enum class FileRefusal {
    None,
    Link,         // a symbolic link stands where the file or folder should be
    OtherOwner,   // it belongs to another account
    NotAFile,     // not a regular file (a folder, a named pipe, a device)
    NotAFolder,   // something else stands where a folder should be
    OpenToOthers, // a private folder that other accounts may enter or change
    SeveralNames, // a lock file with other names (hard links) elsewhere
    Failed,       // the system refused the operation (error says why)
};

struct FileOutcome {
    FileRefusal refusal = FileRefusal::None;
    int error = 0;   // the system's error number when Failed
    mode_t mode = 0; // the folder's permissions when OpenToOthers

    bool ok() const { return refusal == FileRefusal::None; }
    // Refused for what stands at the name, not for a failure of the system.
    bool refused() const { return !ok() && refusal != FileRefusal::Failed; }
};

// For people, as the end of a sentence about the file: "it is a symbolic link", "it belongs to
// another account", "other accounts may use it (mode 0777)", "No space left on device".
std::string DescribeFileOutcome(const FileOutcome& outcome);

// Makes the folder and its missing parents, each with mode 700. An existing folder (also
// through a link: the user's own arrangement) is used as it is.
FileOutcome MakeFolders(const std::filesystem::path& folder);

// Makes the folder (mode 700, missing parents as MakeFolders makes them) and accepts it only
// when it is a real folder, not a link, owned by this user, with no permission for group or
// others.
FileOutcome MakePrivateFolder(const std::filesystem::path& folder);

// What WriteWholeFile would refuse about its target as it stands now (nothing: ok).
FileOutcome CheckReplaceable(const std::filesystem::path& target);

// Writes the file whole through a temporary file in its folder and a rename. The finished file
// gets mode, else the mode of the file it replaces, else that of a new file (666 less the
// umask). A target that is a link, another account's or no regular file is refused and left
// as it is; on any failure the target is as it was and no temporary file remains.
FileOutcome WriteWholeFile(const std::filesystem::path& target, std::string_view bytes,
                           std::optional<mode_t> mode = std::nullopt);

// Opens a lock or journal file for reading and writing, made with mode 600 when missing and
// create is set. Refused (an invalid descriptor) unless it is a regular file of this user with
// one name; outcome, when given, says why.
UniqueFd OpenOwnFile(const std::filesystem::path& path, bool create,
                     FileOutcome* outcome = nullptr);

// Makes an empty file of mode 600 unless something already stands at the name (a file that
// others' programs fill in: the database). False only when it could not be made.
bool MakeOwnFileIfMissing(const std::filesystem::path& path);

// Takes group and other permissions from the user's own regular file (not through a link).
// True when it had any and they were taken.
bool NarrowToOwner(const std::filesystem::path& path);

} // namespace platform
