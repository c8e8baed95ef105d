#include "platform/base/DataFolder.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform {

std::optional<std::filesystem::path> UserDataFolder() {
    // A relative value is ignored, as the base-directory rules say: it would make the data
    // folder wherever the program was started.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
        return std::filesystem::path(xdg);
    }
    std::filesystem::path home;
    if (const char* env = std::getenv("HOME"); env != nullptr && *env != 0) {
        home = env;
    } else if (const passwd* user = ::getpwuid(::getuid());
               user != nullptr && user->pw_dir != nullptr && *user->pw_dir != 0) {
        home = user->pw_dir;
    } else {
        return std::nullopt;
    }
    return home / ".local" / "share";
}

const char* DescribeMissingDataFolder() {
    return "HOME is not set and the user database names no home folder for this user (set HOME "
           "or XDG_DATA_HOME)";
}

} // namespace platform
