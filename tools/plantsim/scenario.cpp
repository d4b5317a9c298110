#include "tools/plantsim/scenario.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace plantsim {

bool ParseNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    const char* first = text.data();
    if (*first == '+') ++first;
    auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

namespace {

std::string RestOfLine(std::istringstream& words) {
    std::string rest;
    std::getline(words, rest);
    size_t first = rest.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    size_t last = rest.find_last_not_of(" \t\r");
    return rest.substr(first, last - first + 1);
}

bool ParseLine(const std::string& line, Event& e, std::string& why) {
    std::istringstream words(line);
    std::string at, verb;
    words >> at >> verb;
    if (!ParseNumber(at, e.at) || e.at < 0) {
        why = "a time in seconds (0 or more) comes first";
        return false;
    }
    if (verb == "end") {
        e.kind = Event::Kind::End;
        return true;
    }
    if (!(words >> e.name)) {
        why = "a variable name is missing";
        return false;
    }
    if (verb == "set") {
        e.kind = Event::Kind::Set;
        e.value = RestOfLine(words);
        return true;
    }
    if (verb == "ramp") {
        e.kind = Event::Kind::Ramp;
        std::string from, to, duration;
        words >> from >> to >> duration;
        if (!ParseNumber(from, e.from) || !ParseNumber(to, e.to) || !ParseNumber(duration, e.duration) ||
            e.duration <= 0 || !RestOfLine(words).empty()) {
            why = "ramp takes FROM TO DURATION (numbers, duration above 0)";
            return false;
        }
        return true;
    }
    why = "unknown step '" + verb + "' (set, ramp or end)";
    return false;
}

}  // namespace

bool ParseScenario(std::istream& in, Scenario& out, std::string& error) {
    out = Scenario{};
    bool explicitEnd = false;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        Event e;
        std::string why;
        if (!ParseLine(line, e, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        if (e.kind == Event::Kind::End) {
            out.end = explicitEnd ? std::min(out.end, e.at) : e.at;
            explicitEnd = true;
            continue;
        }
        if (!explicitEnd) out.end = std::max(out.end, e.at + (e.kind == Event::Kind::Ramp ? e.duration : 0));
        out.events.push_back(std::move(e));
    }
    std::stable_sort(out.events.begin(), out.events.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
    return true;
}

}  // namespace plantsim
