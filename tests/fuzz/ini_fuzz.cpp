// libFuzzer harness for the INI reader and writer: any bytes as a file must
// read without harm, a value written must read back after the rewrite, and a
// UTF-8 byte-order mark put in front changes nothing but is kept by the rewrite.
#include "toolkit/core/inifile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

// Writes the fuzzer's bytes to two scratch files, one of them certain to begin with the mark, and
// requires the same values from both. It then changes keys, rewrites the files and reads the first
// one back through a new reader. A broken expectation calls abort, which libFuzzer reports as a
// crash with the input that caused it.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::filesystem::path Scratch(const char* name) {
    // Created once per process; the process id keeps parallel fuzzing jobs out of each other's
    // files.
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("kordavo-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir / name;
}

void Put(const std::filesystem::path& file, std::string_view bytes) {
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

bool StartsWithMark(const std::filesystem::path& file) {
    char head[3] = {};
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return false;
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // A file shorter than three bytes gives a shorter view, which cannot equal the mark.
    return std::string_view(head, n) == kByteOrderMark;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto input = Scratch("input.ini");
    const auto marked = Scratch("marked.ini");
    Put(input, bytes);
    const bool hasMark = bytes.starts_with(kByteOrderMark);
    // Input that already has a mark is copied as it is, since a second one would count as content.
    Put(marked, hasMark ? std::string(bytes) : std::string(kByteOrderMark) + std::string(bytes));

    toolkit::TIniFile ini(input);
    const std::string status = ini.ReadString("General", "StatusFilePath", "");
    (void)ini.ReadInteger("Position", "Left", 100);
    const int32_t s1 = ini.ReadInteger("S_Consistency", "S1", 0);

    toolkit::TIniFile withMark(marked);
    if (withMark.ReadString("General", "StatusFilePath", "") != status) std::abort();
    if (withMark.ReadInteger("S_Consistency", "S1", 0) != s1) std::abort();

    ini.WriteInteger("Position", "Left", 321);
    ini.WriteString("Consist", "R1", "0,35");
    if (!ini.UpdateFile()) std::abort();
    withMark.WriteInteger("Position", "Left", 321);
    if (!withMark.UpdateFile() || !StartsWithMark(marked)) std::abort();

    // A new object opened after the rewrite, so the values come from the file.
    toolkit::TIniFile again(input);
    // The changed letter case also checks that section and key names match regardless of case.
    if (again.ReadInteger("position", "LEFT", 0) != 321) std::abort();
    if (again.ReadString("consist", "r1", "") != "0,35") std::abort();
    // Writing other keys must leave this value alone.
    if (again.ReadInteger("S_Consistency", "S1", 0) != s1) std::abort();
    if (StartsWithMark(input) != hasMark) std::abort();
    return 0;
}
