// kordavo-plantsim: the plant's side of the variable store, for
// commissioning and tests.
//
//   kordavo-plantsim create             make the store with the ten variables
//   kordavo-plantsim hold               make it and keep it until the input ends
//   kordavo-plantsim set NAME VALUE     set a variable
//   kordavo-plantsim get NAME           print a variable
//   kordavo-plantsim run SCENARIO       play a scenario file, print the results
//   kordavo-plantsim remove             remove the store
//   kordavo-plantsim --help | --version
//
// The store's name comes from MEMSH_STORE (default /kordavo-plant).
#include "plantlink/memsh/codes.h"
#include "plantlink/memsh/plantstore.h"
#include "plantlink/plantvars.h"
#include "tools/plantsim/scenario.h"
#include "tools/plantsim/values.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using memsh::PlantStore;

// The handler does nothing but set this flag, and Run looks at it once in each pass. volatile
// sig_atomic_t is a type a signal handler may write.
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }

// Returns the exit code 2 so that callers can report and leave in one statement.
int Fail(const std::string& message) {
    std::fprintf(stderr, "kordavo-plantsim: %s\n", message.c_str());
    return 2;
}

// Why the store of the name cannot be used by this user, when another user
// owns it or this one may not open it; empty otherwise. The simulator runs
// as the instrument's user: a store another user makes, the instrument
// cannot open.
std::string Foreign(const char* deed) {
    const std::string name = memsh::StoreName();
    memsh::Owner owner;
    // Callers take the empty string as "ownership is not the reason" and give their own message
    // with the result code instead.
    if (!memsh::OwnerOf(name, owner) || (owner.mine && owner.mayOpen)) return "";
    const std::string uid = "uid " + std::to_string(owner.uid);
    const std::string whose = owner.user.empty() ? uid : "user " + owner.user + " (" + uid + ")";
    return "the store " + name + " exists, but it belongs to " + whose + " and this user may not " + deed +
           "; run kordavo-plantsim as the instrument's user";
}

// Null with the reason in why when the store cannot be made or a variable cannot be defined.
// Callers get a store only once all variables of kResolutionOrder are in it.
std::unique_ptr<PlantStore> CreateWithVariables(std::string& why) {
    int32_t result = 0;
    auto store = PlantStore::Create(&result);
    if (!store) {
        why = Foreign("take it over");
        if (why.empty()) why = "cannot make the store " + memsh::StoreName() + " (" + std::to_string(result) + ")";
        return nullptr;
    }
    for (const plantlink::PlantVariable& v : plantlink::kResolutionOrder) {
        if (store->Define(v.name, v.size) <= 0) {
            why = std::string("cannot define ") + v.name;
            return nullptr;
        }
    }
    return store;
}

// Unlike CreateWithVariables it defines nothing, so a variable that create did not make stays
// unknown to get and set.
std::unique_ptr<PlantStore> OpenStore(std::string& why) {
    int32_t result = 0;
    auto store = PlantStore::Open(&result);
    if (store) return store;
    why = Foreign("open it");
    if (why.empty()) why = "no store " + memsh::StoreName() + " (" + std::to_string(result) + "); run create first";
    return nullptr;
}

// Looks up the variable, encodes the text for its size and only then writes, so a refused text
// leaves the store unchanged. On false, why names the variable.
bool SetVariable(PlantStore& store, const std::string& name, const std::string& text, std::string& why) {
    int32_t ident = store.Ident(name);
    if (ident <= 0) {
        why = "unknown variable " + name;
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!plantsim::EncodeValue(store.Size(ident), text, bytes, why)) {
        why = name + ": " + why;
        return false;
    }
    if (store.Put(ident, bytes.data(), bytes.size()) != memsh::kOk) {
        why = name + ": the variable stays busy";
        return false;
    }
    return true;
}

std::string GetVariable(const PlantStore& store, int32_t ident) {
    // Large enough for a variable of the greatest size; DecodeValue then uses only as many bytes
    // as the variable's own size allows.
    uint8_t bytes[memsh::kMaxSize] = {};
    if (store.Get(ident, bytes) != memsh::kOk) return "(busy)";
    return plantsim::DecodeValue(store.Size(ident), bytes);
}

// A ramp in progress. Its start is the time written in the scenario, not the moment the loop
// noticed it, so a late pass does not shift the ramp.
struct Ramp {
    int32_t ident;
    double start, from, to, duration;
};

// A store lives on Windows only while a program holds it (a section goes
// with its last handle): this one holds it for the instrument, and for set,
// get and run, until its standard input ends.
int Hold() {
    std::string why;
    const auto store = CreateWithVariables(why);
    if (!store) return Fail(why);
    std::printf("store %s made; held until the input ends\n", memsh::StoreName().c_str());
    std::fflush(stdout);
    while (std::getchar() != EOF) {}
    return 0;
}

int Run(const std::string& file) {
    std::ifstream in(file);
    if (!in) return Fail("cannot read " + file);
    // The whole scenario is checked before the store is touched.
    plantsim::Variables variables;
    // The same table that CreateWithVariables defines from, so a name the parser accepts is also
    // found in the store.
    for (const plantlink::PlantVariable& v : plantlink::kResolutionOrder) variables[v.name] = v.size;
    plantsim::Scenario scenario;
    std::string why;
    if (!plantsim::ParseScenario(in, variables, scenario, why)) return Fail(file + ": " + why);
    auto store = CreateWithVariables(why);
    if (!store) return Fail(why);

    const char* const resultNames[] = {plantlink::NAMECONSISTENCY_T1, plantlink::NAMECONSISTENCY_T2,
                                       plantlink::NAMECONSISTENCY_T3};
    int32_t results[3];
    for (int i = 0; i < 3; ++i) results[i] = store->Ident(resultNames[i]);
    std::string seen[3];
    // Read before the first step is played, so that only later changes are printed as results, not
    // the values the store starts with.
    for (int i = 0; i < 3; ++i) seen[i] = GetVariable(*store, results[i]);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // The steady clock does not jump when the system time is set, so the scenario's times stay
    // true.
    const auto start = std::chrono::steady_clock::now();
    size_t next = 0;
    std::vector<Ramp> ramps;
    for (;;) {
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Plays every step that has come due, in file order. One pass may take several, and next
        // remembers where the following pass goes on.
        for (; next < scenario.events.size() && scenario.events[next].at <= now; ++next) {
            const plantsim::Event& e = scenario.events[next];
            const int32_t ident = store->Ident(e.name);
            // A new step for a variable ends the ramp still running on it. Otherwise the ramp loop
            // below would overwrite a value set in this same pass.
            std::erase_if(ramps, [&](const Ramp& r) { return r.ident == ident; });
            if (e.kind == plantsim::Event::Kind::Set) {
                if (!SetVariable(*store, e.name, e.value, why)) return Fail(file + ": " + why);
                std::printf("%7.2f  set    %s = %s\n", e.at, e.name.c_str(), e.value.c_str());
            } else {
                ramps.push_back({ident, e.at, e.from, e.to, e.duration});
                std::printf("%7.2f  ramp   %s %g -> %g in %g s\n", e.at, e.name.c_str(), e.from, e.to, e.duration);
            }
        }
        for (const Ramp& r : ramps) {
            // The fraction of the ramp done, held at 1 so that a late pass does not overshoot.
            // From 0 to 50 in 10 s, started at 2: at 4.5 f is 0.25 and the value 12.5. ParseRamp
            // refuses a duration of 0, so the division is defined.
            const double f = std::min(1.0, (now - r.start) / r.duration);
            const auto bytes = plantsim::EncodeNumber(r.from + (r.to - r.from) * f);
            store->Put(r.ident, bytes.data(), bytes.size());
        }
        // Comes after the writing, so the pass that finds a ramp finished still writes its final
        // value.
        std::erase_if(ramps, [&](const Ramp& r) { return now >= r.start + r.duration; });
        for (int i = 0; i < 3; ++i) {
            std::string value = GetVariable(*store, results[i]);
            // Polling compares the printed form, so a result written again with the same value
            // makes no new line.
            if (value == seen[i]) continue;
            seen[i] = value;
            std::printf("%7.2f  result %s = \"%s\"\n", now, resultNames[i], value.c_str());
        }
        // Output to a pipe or file is buffered in blocks; flushing in each pass lets a reader
        // follow the run as it happens.
        std::fflush(stdout);
        // A stop signal is acted on only here, after the pass has written its ramps and printed
        // its results.
        if (stopRequested || (now >= scenario.end && next == scenario.events.size() && ramps.empty())) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

const char kUsage[] =
    "usage: kordavo-plantsim create | hold | set NAME VALUE | get NAME | run SCENARIO | remove\n"
    "       kordavo-plantsim --help | --version\n";

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    std::string why;
    if (command == "--help" && argc == 2) {
        std::printf(
            "%s"
            "The plant's side of the Kordavo variable store, for commissioning and tests.\n"
            "The store's name comes from MEMSH_STORE (default /kordavo-plant). See kordavo-plantsim(1).\n",
            kUsage);
        return 0;
    }
    if (command == "--version" && argc == 2) {
        std::printf("kordavo-plantsim " KORDAVO_VERSION "\n");
        return 0;
    }
    if (command == "create" && argc == 2) {
        return CreateWithVariables(why) ? 0 : Fail(why);
    }
    if (command == "hold" && argc == 2) return Hold();
    if (command == "remove" && argc == 2) {
        if (PlantStore::Remove()) return 0;
        why = Foreign("remove it");
        return Fail(why.empty() ? "no store " + memsh::StoreName() : why);
    }
    if (command == "set" && argc >= 4) {
        auto store = OpenStore(why);
        std::string value = argv[3];
        for (int i = 4; i < argc; ++i) value += std::string(" ") + argv[i];
        return store && SetVariable(*store, argv[2], value, why) ? 0 : Fail(why);
    }
    if (command == "get" && argc == 3) {
        auto store = OpenStore(why);
        if (!store) return Fail(why);
        int32_t ident = store->Ident(argv[2]);
        if (ident <= 0) return Fail(std::string("unknown variable ") + argv[2]);
        std::printf("%s\n", GetVariable(*store, ident).c_str());
        return 0;
    }
    if (command == "run" && argc == 3) return Run(argv[2]);
    std::fprintf(stderr, "%s", kUsage);
    return 2;
}
