// libFuzzer harness for the INI reader and writer: any bytes as a file must
// read without harm, and a value written must read back after the rewrite.
#include "toolkit/core/inifile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

std::filesystem::path Scratch(const char* name) {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("kordavo-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir / name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto input = Scratch("input.ini");
    if (std::FILE* f = std::fopen(input.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }

    toolkit::TIniFile ini(input);
    (void)ini.ReadString("General", "StatusFilePath", "");
    (void)ini.ReadInteger("Position", "Left", 100);
    const int32_t s1 = ini.ReadInteger("S_Consistency", "S1", 0);

    ini.WriteInteger("Position", "Left", 321);
    ini.WriteString("Consist", "R1", "0,35");
    if (!ini.UpdateFile()) std::abort();

    toolkit::TIniFile again(input);
    if (again.ReadInteger("position", "LEFT", 0) != 321) std::abort();
    if (again.ReadString("consist", "r1", "") != "0,35") std::abort();
    if (again.ReadInteger("S_Consistency", "S1", 0) != s1) std::abort();
    return 0;
}
