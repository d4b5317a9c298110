// Scenario files of the plant simulator: a timeline of variable changes.
//
//   # comment
//   <seconds> set <NAME> <VALUE>                    set a variable
//   <seconds> ramp <NAME> <FROM> <TO> <DURATION>    move a number linearly
//   <seconds> end                                   stop the run then
//
// Times are seconds from the start of the run, in any order of lines but
// applied in time order (lines of equal time in file order). A text value
// runs to the end of the line.
#pragma once

#include <istream>
#include <string>
#include <vector>

namespace plantsim {

struct Event {
    enum class Kind { Set, Ramp, End };
    double at = 0;
    Kind kind = Kind::Set;
    std::string name;
    std::string value;                      // Set: the value as written
    double from = 0, to = 0, duration = 0;  // Ramp
};

struct Scenario {
    std::vector<Event> events;  // sorted by time, stable
    double end = 0;             // the explicit end, or when the last change is done
};

// Parses a scenario; on a bad line returns false with "line N: reason".
bool ParseScenario(std::istream& in, Scenario& out, std::string& error);

// A decimal number in the "C" form ("12.5", "-3", "1e2"), nothing else.
bool ParseNumber(const std::string& text, double& value);

}  // namespace plantsim
