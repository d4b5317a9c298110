/*
 * Turns a command's words into checked settings in two stages. ParseArgs checks each option
 * against the command's own list and keeps the values as text in Args; FormatOf, FilterOf and
 * ClientOf later read that text and refuse what is malformed, so a bad value shows only once one
 * of them is called. OpenArchive opens the file Args names, and Guarded, put around such calls,
 * turns what they throw into a message and an exit code.
 */
#include "tools/batches/options.h"

#include "tools/batches/when.h"

#include <algorithm>
#include <charconv>

namespace batches {

namespace {

// The pointer leads into the command's own option array and is good only as long as that array;
// null means the command does not take the option.
const TOption* Find(const TCommand& command, std::string_view name) {
    if (name == kArchiveOption.name) return &kArchiveOption;
    const auto it =
        std::find_if(command.options.begin(), command.options.end(), [&](const TOption& o) { return o.name == name; });
    return it == command.options.end() ? nullptr : &*it;
}

std::optional<int64_t> When(const Args& args, std::string_view option) {
    const auto text = args.Value(option);
    if (!text) return std::nullopt;
    if (auto when = ParseWhen(*text, args.nowUtcMs)) return when;
    throw TUsageError("malformed " + std::string(option) + " '" + *text +
                      "': give YYYY-MM-DD, 'YYYY-MM-DD HH:MM[:SS]', today, yesterday, or <N>m, <N>h, <N>d back");
}

}  // namespace

std::optional<std::string> Args::Value(std::string_view name) const {
    const auto it = values.find(name);
    return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
}

Args ParseArgs(const TCommand& command, std::span<const std::string> words, int64_t nowUtcMs) {
    Args args;
    args.nowUtcMs = nowUtcMs;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A lone "-" is an operand; any other word with a leading dash is read as an option, so
        // "-5" cannot be an operand.
        if (!word.starts_with("-") || word == "-") {
            args.operands.push_back(word);
            continue;
        }
        // Only the first '=' splits: "--recipe=a=b" gives the value "a=b". Without one, npos makes
        // the name the whole word.
        const size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const TOption* option = Find(command, name);
        if (!option)
            throw TUsageError("unknown option '" + name + "' for " + std::string(command.name) +
                              " (kordavo-batches --help)");
        if (option->value.empty()) {
            if (equals != std::string::npos) throw TUsageError(name + " takes no value");
            args.flags.insert(name);
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = word.substr(equals + 1);
        } else if (i + 1 < words.size()) {
            // Takes the next word whatever it looks like, so "--recipe --above" looks for the
            // recipe "--above".
            value = words[++i];
        } else {
            throw TUsageError(name + " needs a value: " + name + " " + std::string(option->value));
        }
        // The archive has its own field, so Value does not find it. A repeated option keeps its
        // last value.
        if (name == kArchiveOption.name) args.archive = value;
        else args.values[name] = value;
    }
    if (command.operands.empty() && !args.operands.empty())
        throw TUsageError(std::string(command.name) + " takes no operand, not '" + args.operands.front() +
                          "' (kordavo-batches --help)");
    return args;
}

Format FormatOf(const Args& args) {
    const bool dialect = args.Value(kDialectOption.name).has_value();
    // With --dialect alone this becomes csv; with --dialect and --format table it stays table and
    // is refused below.
    const std::string form = args.Value(kFormatOption.name).value_or(dialect ? "csv" : "table");
    if (form == "csv") return Format::Csv;
    if (dialect) throw TUsageError("--dialect is for CSV, not --format " + form);
    if (form == "table") return Format::Table;
    if (form == "json") return Format::Json;
    throw TUsageError("unknown --format '" + form + "': give table, csv or json");
}

archive::TFilter FilterOf(const Args& args) {
    archive::TFilter filter;
    filter.sinceUtcMs = When(args, kSinceOption.name);
    filter.untilUtcMs = When(args, kUntilOption.name);
    filter.recipe = args.Value(kRecipeOption.name);
    filter.order = args.Value(kOrderOption.name);
    filter.partial = !args.Flag(kExactOption.name);
    if (const auto text = args.Value(kClassOption.name)) {
        int32_t n = 0;
        // Parsing stops at the first character that does not belong to the number, so the end has
        // to be compared too: "3x" gives 3 but ends at the x.
        const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
        if (ec != std::errc() || end != text->data() + text->size() || n < 0)
            throw TUsageError("malformed --class '" + *text + "': give the class's number, 1 to 4");
        filter.batchClass = n;
    }
    if (const auto text = args.Value(kOutcomeOption.name)) {
        filter.outcome = archive::OutcomeFromText(*text);
        if (!filter.outcome)
            throw TUsageError("unknown --outcome '" + *text +
                              "': give running, discharged, restarted, mixer off, stopped, chart full, interrupted or "
                              "ended without discharge");
    }
    filter.above = args.Flag(kAboveOption.name);
    filter.client = ClientOf(args);
    return filter;
}

std::optional<std::string> ClientOf(const Args& args) {
    const auto client = args.Value(kClientOption.name);
    if (client && !args.Value(kDatabaseOption.name))
        throw TUsageError("--client is for the plant-wide database: give --database too");
    return client;
}

std::unique_ptr<archive::TStore> OpenArchive(const Args& args, std::ostream& err) {
    try {
        return archive::TStore::OpenForReading(args.archive);
    } catch (const archive::TArchiveError& e) {
        // After a downgrade the instrument keeps its batches beside the newer file.
        const std::filesystem::path own = archive::OwnSchemaPath(args.archive);
        std::error_code ec;
        // Only a newer schema with a regular file beside it goes on; otherwise the first error is
        // thrown again. With ec, a file check that fails counts as false instead of throwing an
        // error of its own.
        if (e.newerSchema == 0 || !std::filesystem::is_regular_file(own, ec)) throw;
        err << "kordavo-batches: " << args.archive.string() << " is of schema version " << e.newerSchema
            << ", newer than this program reads; reading " << own.string() << ", the batches kept beside it\n";
        return archive::TStore::OpenForReading(own);
    }
}

// TUsageError has to be caught first: it is a std::exception too, and in the other order bad usage
// would exit with 1.
int Guarded(std::ostream& err, const std::function<int()>& body) {
    try {
        return body();
    } catch (const TUsageError& e) {
        err << "kordavo-batches: " << e.what() << "\n";
        return kBadUsage;
    } catch (const std::exception& e) {
        err << "kordavo-batches: " << e.what() << "\n";
        return kFaultFound;
    }
}

}  // namespace batches
