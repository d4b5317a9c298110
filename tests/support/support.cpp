/*
 * Scope guards for folders, a sleep that takes no real time, and file helpers that build on each
 * other: ReadFile gives the bytes, ReadLines cuts them into lines, LogMessages strips the stamps.
 */
#include "tests/support/support.h"

#include <fstream>
#include <regex>
#include <sstream>

namespace testsupport {

TempDir::~TempDir() {
    // With an error code a failed removal is ignored; an exception leaving a destructor would end
    // the program.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

WorkingDir::WorkingDir(const std::filesystem::path& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

WorkingDir::~WorkingDir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
}

const std::vector<std::string> kIdentLines = {
    "Ident GI_Mixer1_on - 1",          "Ident G_Mixer1_Consistency_Display - 2",
    "Ident W_Consistency_Degree - 3",  "Ident G_Mixer1_Recipe_Code - 4",
    "Ident G_Mixer1_Order_Code - 5",   "Ident G_Mixer1_Batch_State - 6",
    "Ident G_Mixer1_Batch_Volume - 7", "Ident W_Consistency_T1 - 8",
    "Ident W_Consistency_T2 - 9",      "Ident W_Consistency_T3 - 10",
};

void FakeOs::Sleep(uint32_t ms) {
    sleeps.push_back(ms);
    tick += ms;
    // The hook runs last, so it sees the tick already advanced, and counts from 1: the first sleep
    // passes 1.
    if (onSleep) onSleep(sleeps.size());
}

// A file that cannot be opened reads as empty text.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::filesystem::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(file));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> LogMessages(const std::filesystem::path& log) {
    // "12 - 07:04:09.045 - Start" becomes "Start"; the pattern is anchored, so a stamp further
    // along a line stays.
    static const std::regex stamp(R"(^\d+ - \d\d:\d\d:\d\d\.\d\d\d - )");
    std::vector<std::string> messages;
    for (const std::string& line : ReadLines(log)) {
        std::smatch match;
        messages.push_back(std::regex_search(line, match, stamp) ? match.suffix().str() : line);
    }
    return messages;
}

}  // namespace testsupport
