/*
 * Works out which program a Linux process really runs, from its /proc entries. ReadProcessCommand
 * collects the executable link, the NUL-separated command line and the working folder.
 * ProgramOfCommand then looks past a Wine loader or a known script interpreter to the program it
 * was given. Interpreter families are matched by executable base name, with a trailing version of
 * digits and dots allowed, and each family's option tables steer ScriptOf's scan of the arguments.
 * IsProgramFile judges a file by its execute bits, a known extension or a leading "#!", and
 * IsProcessOfThisDesktop compares the process's real user and DISPLAY with this process's.
 */
#include "platform/base/ProcessProgram.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string_view>

#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// Base names treated as Wine's loaders; both the executable and the first argument are compared
// with this list, so a command line that still starts with a loader name is looked past.
constexpr std::array<std::string_view, 4> kWineLoaders = {"wine", "wine64", "wine-preloader",
                                                          "wine64-preloader"};

// An interpreter family: its executable names (a name may carry a version: "python3.11"),
// the options that give inline code (then the interpreter is the program), that name the
// program in their value, and that take a value to be skipped.
struct Interpreter {
    std::initializer_list<std::string_view> names;
    // Meeting one of these ends the scan with no script, so the interpreter itself counts as the
    // program.
    std::initializer_list<std::string_view> inlineCode;
    std::initializer_list<std::string_view> programOption;
    // Options whose next argument is skipped, so that value is never taken for the script.
    std::initializer_list<std::string_view> valueOptions;
};

// ProgramOfCommand searches these in order, and the first family whose names match decides. An
// empty list means the family has no such option; mono has none at all, so its first word not
// starting with '-' is the program.
const Interpreter kInterpreters[] = {
    {{"python", "pypy"}, {"-c"}, {"-m"}, {"-W", "-X"}},
    {{"perl"}, {"-e", "-E"}, {}, {}},
    {{"ruby"}, {"-e"}, {}, {"-I", "-r"}},
    {{"node", "nodejs"}, {"-e", "--eval", "-p", "--print"}, {}, {"-r", "--require"}},
    {{"lua", "luajit"}, {"-e"}, {}, {"-l"}},
    {{"sh", "bash", "dash", "zsh", "ksh"}, {"-c"}, {}, {"-o", "-O"}},
    {{"mono", "mono-sgen"}, {}, {}, {}},
    {{"java"}, {}, {"-jar"}, {"-cp", "-classpath", "--class-path", "-p", "--module-path"}},
    // Tcl, and Tk's windowing shell (whose windows name no process: the X server finds it).
    {{"tclsh", "wish"},
     {},
     {},
     {"-encoding", "-display", "-geometry", "-name", "-use", "-visual", "-colormap"}},
};

bool Contains(std::initializer_list<std::string_view> list, std::string_view word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// "python3.11" is a "python": the name, then only digits and dots.
bool NamesFamily(std::string_view executable, std::initializer_list<std::string_view> names) {
    // Example: "python3.11" against "python": the prefix matches and the rest, "3.11", is only
    // digits and dots, so true. "pythonw" fails on the 'w', while a bare "python" passes because
    // all_of over an empty rest is true.
    for (std::string_view name : names) {
        if (executable.starts_with(name) &&
            std::all_of(executable.begin() + static_cast<std::ptrdiff_t>(name.size()),
                        executable.end(),
                        [](char c) { return (c >= '0' && c <= '9') || c == '.'; })) {
            return true;
        }
    }
    return false;
}

// A drive letter with a colon ("C:...") or a backslash anywhere marks a Windows path, which is
// never joined to a native folder.
bool IsWindowsPath(const std::string& path) {
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return drive || path.find('\\') != std::string::npos;
}

// Empty, absolute and Windows paths come back unchanged, as does any path when the folder is
// unknown. Otherwise the path is joined and normalized without touching the disk: "../s.py" in
// "/home/u/bin" gives "/home/u/s.py".
std::string Absolute(const std::string& path, const std::string& folder) {
    if (path.empty() || path.front() == '/' || IsWindowsPath(path) || folder.empty()) {
        return path;
    }
    return (fs::path(folder) / path).lexically_normal().string();
}

// The program that the interpreter's arguments name; empty: the interpreter itself.
std::string ScriptOf(const Interpreter& interpreter, const ProcessCommand& command,
                     bool* isModule) {
    // Starts at 1 because arguments[0] is argv[0], the interpreter's own name.
    const auto& args = command.arguments;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& word = args[i];
        // After "--" no more options are read: the next word is the script, or there is none if
        // "--" comes last.
        if (word == "--") {
            return i + 1 < args.size() ? args[i + 1] : std::string();
        }
        // The first word not starting with '-' ends the scan; an empty word also ends it, with no
        // script.
        if (word.empty() || word.front() != '-' || word == "-") {
            return word == "-" ? std::string() : word; // "-": the program comes on stdin
        }
        if (Contains(interpreter.inlineCode, word)) {
            return {};
        }
        // Python's "-m" is followed by a module name, not a path, so isModule tells the caller not
        // to make it absolute; java's "-jar" names a file and sets isModule to false.
        if (Contains(interpreter.programOption, word)) {
            *isModule = word == "-m";
            return i + 1 < args.size() ? args[i + 1] : std::string();
        }
        // Skips the option's value. Joined forms such as "-Wignore" are not in the lists, so they
        // pass as plain options and nothing after them is skipped.
        if (Contains(interpreter.valueOptions, word)) {
            ++i;
        }
    }
    // Only options, or a value option that came last: no script.
    return {};
}

// A file that cannot be opened yields an empty string, which callers read as no arguments or no
// environment.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

// Empty on any error, for example when the link is gone or cannot be read. ReadProcessCommand
// treats an empty exe link as failure.
std::string ReadLink(const fs::path& link) {
    std::error_code error;
    const fs::path target = fs::read_symlink(link, error);
    return error ? std::string() : target.string();
}

} // namespace

// Splits at whichever separator comes last, slash or backslash, so native and Windows paths both
// work; a path ending in a separator yields an empty name.
std::string ProgramBaseName(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string ProgramOfCommand(const ProcessCommand& command) {
    // Only the base name is compared, so "/usr/bin/python3" and "python3" are treated alike.
    const std::string executable = ProgramBaseName(command.executable);
    if (std::find(kWineLoaders.begin(), kWineLoaders.end(), executable) != kWineLoaders.end()) {
        // Wine's first word carries the game's Windows path. For arguments {"wine", "-x",
        // "C:\Games\Game.exe"} the first word names a loader, so the loop below returns
        // "C:\Games\Game.exe", which Absolute leaves as it is.
        const std::string first = command.arguments.empty() ? std::string() : command.arguments[0];
        const std::string firstName = ProgramBaseName(first);
        const bool namesLoader =
            first.empty() ||
            std::find(kWineLoaders.begin(), kWineLoaders.end(), firstName) != kWineLoaders.end();
        if (!namesLoader) {
            return Absolute(first, command.folder);
        }
        for (size_t i = 1; i < command.arguments.size(); ++i) {
            const std::string& word = command.arguments[i];
            if (!word.empty() && word.front() != '-') {
                return Absolute(word, command.folder);
            }
        }
        // No argument outside the options: the loader itself is reported.
        return command.executable;
    }
    for (const Interpreter& interpreter : kInterpreters) {
        if (!NamesFamily(executable, interpreter.names)) {
            continue;
        }
        bool isModule = false;
        // When the matching family finds no script, the interpreter's own executable is the
        // program.
        const std::string script = ScriptOf(interpreter, command, &isModule);
        if (script.empty()) {
            return command.executable;
        }
        // A module name is returned as it stands; a file path is made absolute against the
        // process's folder.
        return isModule ? script : Absolute(script, command.folder);
    }
    return command.executable;
}

std::optional<ProcessCommand> ReadProcessCommand(DWORD processId) {
    // Only a missing exe link fails the whole read; an unreadable cmdline or cwd just leaves the
    // arguments or the folder empty.
    const fs::path dir = fs::path("/proc") / std::to_string(processId);
    ProcessCommand command;
    command.executable = ReadLink(dir / "exe");
    if (command.executable.empty()) {
        return std::nullopt;
    }
    // Linux appends " (deleted)" to the exe link when the file was removed after start; stripping
    // it keeps the base name comparable with the family names.
    static constexpr std::string_view deleted = " (deleted)";
    if (command.executable.ends_with(deleted)) {
        command.executable.resize(command.executable.size() - deleted.size());
    }
    const std::string line = ReadAll(dir / "cmdline");
    // "a\0b\0" gives {"a", "b"}, while "a\0\0b\0" keeps an empty argument between them. The
    // std::min also handles a last part with no NUL.
    for (size_t start = 0; start < line.size();) {
        const size_t end = std::min(line.find('\0', start), line.size());
        command.arguments.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    command.folder = ReadLink(dir / "cwd");
    return command;
}

namespace {

// The display a DISPLAY value names, without its screen (":1.0" and ":1" are one display).
std::string DisplayOnly(std::string value) {
    // The dot is looked for only after the last colon, so dots in a host name before the colon
    // survive. ":1.0" becomes ":1", and a value with no colon comes back unchanged.
    const size_t colon = value.rfind(':');
    const size_t dot = value.find('.', colon == std::string::npos ? 0 : colon);
    if (colon != std::string::npos && dot != std::string::npos) {
        value.resize(dot);
    }
    return value;
}

} // namespace

bool IsProcessOfThisDesktop(DWORD processId) {
    const fs::path dir = fs::path("/proc") / std::to_string(processId);
    // The real user, second field of "Uid:".
    std::istringstream status(ReadAll(dir / "status"));
    std::string line;
    bool sameUser = false;
    // A status that cannot be read, or a "Uid:" line that does not parse, leaves sameUser false.
    while (std::getline(status, line)) {
        if (line.rfind("Uid:", 0) == 0) {
            std::istringstream fields(line.substr(4));
            unsigned long uid = 0;
            sameUser = (fields >> uid) && uid == static_cast<unsigned long>(getuid());
            break;
        }
    }
    if (!sameUser) {
        return false;
    }
    // Its environment as it started; another user's could not be read anyway.
    const std::string environment = ReadAll(dir / "environ");
    std::optional<std::string> display;
    // If DISPLAY appears more than once, the last one wins.
    for (size_t start = 0; start < environment.size();) {
        const size_t end = std::min(environment.find('\0', start), environment.size());
        const std::string_view entry(environment.data() + start, end - start);
        if (entry.starts_with("DISPLAY=")) {
            display = std::string(entry.substr(8));
        }
        start = end + 1;
    }
    const char* ours = std::getenv("DISPLAY");
    // An empty DISPLAY counts as unset on both sides. If one side has a display and the other does
    // not, they are different desktops.
    const bool oursSet = ours != nullptr && *ours != 0;
    const bool theirsSet = display.has_value() && !display->empty();
    if (oursSet != theirsSet) {
        return false;
    }
    // Both unset is a match; otherwise screens are ignored, so ":0" and ":0.1" are one desktop.
    return !oursSet || DisplayOnly(*display) == DisplayOnly(ours);
}

bool IsProgramFile(const fs::path& file) {
    std::error_code error;
    // fs::status follows links, so a link to a program counts; a missing file, a folder or a
    // status error gives false.
    const fs::file_status status = fs::status(file, error);
    if (error || !fs::is_regular_file(status)) {
        return false;
    }
    // Any one of the three execute bits is enough, whoever owns the file.
    if ((status.permissions() & (fs::perms::owner_exec | fs::perms::group_exec |
                                 fs::perms::others_exec)) != fs::perms::none) {
        return true;
    }
    // ASCII lowercasing makes "GAME.EXE" match ".exe". A file with no extension gives an empty
    // string, which matches nothing.
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    static constexpr std::array<std::string_view, 14> kExtensions = {
        ".exe", ".bat", ".com", ".py",  ".pyw", ".pl",  ".rb",
        ".js",  ".lua", ".sh",  ".jar", ".mjs", ".tcl", ".tk"};
    if (std::find(kExtensions.begin(), kExtensions.end(), extension) != kExtensions.end()) {
        return true;
    }
    // Last resort: a script with no execute bit and no known extension still counts if its first
    // two bytes are "#!". A shorter or unreadable file fails the read and gives false.
    std::ifstream in(file, std::ios::binary);
    char head[2] = {};
    return in.read(head, 2) && head[0] == '#' && head[1] == '!';
}

} // namespace platform
