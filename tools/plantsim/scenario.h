// Scenario files of the plant simulator: a timeline of variable changes.
//
//   # comment
//   <seconds> set <NAME> <VALUE>                    set a variable
//   <seconds> ramp <NAME> <FROM> <TO> <DURATION>    move a number linearly
//   <seconds> end                                   stop the run then
//
// Times are seconds from the start of the run, lines in time order (equal
// times run in file order). A text value runs to the end of the line.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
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
    std::vector<Event> events;  // in time order
    double end = 0;             // the explicit end, or when the last change is done
};

// The variables a scenario may name, with their sizes in bytes.
using Variables = std::map<std::string, uint32_t>;

// Parses a whole scenario and checks every step against VARIABLES: finite
// times that never go back, known names, values that fit their variable, a
// ramp only on a number. On the first bad line returns false with
// "line N: reason".
bool ParseScenario(std::istream& in, const Variables& variables, Scenario& out, std::string& error);

}  // namespace plantsim
