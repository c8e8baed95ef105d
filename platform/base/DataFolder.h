#pragma once
// The folder where the user's data is kept: $XDG_DATA_HOME (when absolute), else the home folder's
// .local/share. The home folder is $HOME, else (unset or empty) the one the user database
// names for the real user, as other programs find it. Nothing when there is neither.

#include <filesystem>
#include <optional>

namespace platform {

std::optional<std::filesystem::path> UserDataFolder();

// Why UserDataFolder gives nothing, for people: one line, without the program's name.
const char* DescribeMissingDataFolder();

} // namespace platform
