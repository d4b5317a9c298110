/*
 * Reads a scenario into a list of steps and the time at which the run may end. ParseScenario goes
 * line by line, and ParseLine takes the time and the verb before ParseSet or ParseRamp reads on
 * from the same stream. Values are tried against the size of their variable already here, so a bad
 * one is found before anything runs. The first bad line ends the parse, leaving in the scenario
 * what the lines before it gave.
 */
#include "tools/plantsim/scenario.h"

#include "tools/plantsim/values.h"

#include <algorithm>
#include <sstream>

namespace plantsim {
namespace {

// Takes what the earlier reads left of the line, without the blanks around it; blanks inside stay.
// The '\r' of a CRLF file is cut from the end of a value too.
std::string RestOfLine(std::istringstream& words) {
    std::string rest;
    std::getline(words, rest);
    size_t first = rest.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    size_t last = rest.find_last_not_of(" \t\r");
    return rest.substr(first, last - first + 1);
}

// The size of the variable NAME, or 0 with the reason.
uint32_t SizeOf(const Variables& variables, const std::string& name, std::string& why) {
    auto it = variables.find(name);
    if (it != variables.end()) return it->second;
    why = "unknown variable " + name;
    return 0;
}

bool ParseSet(std::istringstream& words, const Variables& variables, Event& e, std::string& why) {
    e.kind = Event::Kind::Set;
    e.value = RestOfLine(words);
    const uint32_t size = SizeOf(variables, e.name, why);
    if (size == 0) return false;
    // Encoded only to learn whether the value fits. The bytes are dropped, and the event keeps the
    // text.
    std::vector<uint8_t> bytes;
    if (EncodeValue(size, e.value, bytes, why)) return true;
    why = e.name + ": " + why;
    return false;
}

bool ParseRamp(std::istringstream& words, const Variables& variables, Event& e, std::string& why) {
    e.kind = Event::Kind::Ramp;
    std::string from, to, duration;
    // A missing word leaves its string empty, which ParseNumber refuses, so too few numbers and
    // malformed ones get the same message.
    words >> from >> to >> duration;
    if (!ParseNumber(from, e.from) || !ParseNumber(to, e.to) || !ParseNumber(duration, e.duration) || e.duration <= 0 ||
        !RestOfLine(words).empty()) {
        why = "ramp takes FROM TO DURATION (numbers, duration above 0)";
        return false;
    }
    const uint32_t size = SizeOf(variables, e.name, why);
    if (size == 0) return false;
    if (size == sizeof(double)) return true;
    why = "ramp needs a number variable: " + e.name;
    return false;
}

bool ParseLine(const std::string& line, const Variables& variables, Event& e, std::string& why) {
    std::istringstream words(line);
    std::string at, verb;
    words >> at >> verb;
    if (!ParseNumber(at, e.at) || e.at < 0) {
        why = "a time in seconds (0 or more) comes first";
        return false;
    }
    // Returns before a name is asked for, since an end concerns no variable.
    if (verb == "end") {
        e.kind = Event::Kind::End;
        return true;
    }
    if (!(words >> e.name)) {
        why = "a variable name is missing";
        return false;
    }
    if (verb == "set") return ParseSet(words, variables, e, why);
    if (verb == "ramp") return ParseRamp(words, variables, e, why);
    why = "unknown step '" + verb + "' (set, ramp or end)";
    return false;
}

}  // namespace

bool ParseScenario(std::istream& in, const Variables& variables, Scenario& out, std::string& error) {
    out = Scenario{};
    bool explicitEnd = false;
    double last = 0;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        Event e;
        std::string why;
        bool good = ParseLine(line, variables, e, why);
        // Equal times pass. good is asked first because e.at means nothing after a failed parse,
        // whose own reason must also be kept.
        if (good && e.at < last) {
            std::ostringstream times;
            times << "times may not go back (" << e.at << " after " << last << ")";
            why = times.str();
            good = false;
        }
        if (!good) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        last = e.at;
        if (e.kind == Event::Kind::End) {
            // The first end line replaces the time gathered from the changes. As times cannot go
            // back, a second one changes nothing: ends at 5 and 8 give 5.
            out.end = explicitEnd ? std::min(out.end, e.at) : e.at;
            explicitEnd = true;
            continue;
        }
        // The latest finish counts, not the last line: a ramp at 2 lasting 10 gives 12, and a set
        // at 5 after it leaves 12.
        if (!explicitEnd) out.end = std::max(out.end, e.at + (e.kind == Event::Kind::Ramp ? e.duration : 0));
        out.events.push_back(std::move(e));
    }
    return true;
}

}  // namespace plantsim
