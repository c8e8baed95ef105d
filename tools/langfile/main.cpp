// langfile <source.txt> <target.txt>: writes the UTF-8 language text file as the UTF-16LE,
// CR LF file that the programs read. The target is written whole (platform::WriteWholeFile), so
// a failed run never leaves a half-written file behind.
#include "platform/base/SafeFile.h"
#include "tools/langfile/LangFileText.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <source.txt> <target.txt>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path source = argv[1];
    const std::filesystem::path target = argv[2];
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", source.string().c_str());
        return 1;
    }
    std::ostringstream read;
    read << in.rdbuf();
    const std::string text = std::move(read).str();
    const langfile::ConvertResult result = langfile::ConvertUtf8ToLangFile(text);
    if (!result.ok) {
        std::fprintf(stderr, "%s: %s\n", source.string().c_str(), result.error.c_str());
        return 1;
    }
    platform::MakeFolders(target.parent_path());
    const platform::FileOutcome written = platform::WriteWholeFile(
        target, std::string_view(result.bytes.data(), result.bytes.size()));
    if (!written.ok()) {
        std::fprintf(stderr, "%s: %s\n", target.string().c_str(),
                     platform::DescribeFileOutcome(written).c_str());
        return 1;
    }
    return 0;
}
