/*
 * BatchRow lists its cells in the order of kBatchColumns and WideRow in the order of kWideColumns,
 * so names, kinds and cells must change together. An absent result or end becomes an empty string,
 * never a dropped cell, which keeps the later cells under their columns. LocalText and
 * AboveThreshold supply the wide row's times and its mark.
 */
#include "tools/batches/batchrow.h"

#include <algorithm>

namespace batches {

namespace {

// The outcome, and that the chart filled where the outcome does not say so
// already (records of older archives end "chart full").
std::string OutcomeCell(const archive::TBatchRecord& r) {
    std::string cell(archive::OutcomeText(r.outcome));
    if (r.chartFull && r.outcome != archive::Outcome::ChartFull) cell += " (chart full)";
    return cell;
}

}  // namespace

std::vector<std::string> BatchRow(const archive::TBatchRecord& r) {
    auto result = [&](archive::Which which) { return r.results[which] ? r.results[which]->text : std::string(); };
    return {std::to_string(r.id),
            archive::IsoText(r.start),
            r.end ? archive::IsoText(*r.end) : std::string(),
            std::to_string(r.batchClass),
            r.order,
            r.recipe,
            r.state,
            r.volume,
            result(archive::T1),
            result(archive::T2),
            result(archive::T3),
            OutcomeCell(r)};
}

std::vector<std::string> BatchHeader() { return {kBatchColumns.begin(), kBatchColumns.end()}; }

std::string LocalText(int64_t utcMs) {
    std::string text = archive::IsoText(archive::LocalWallTime(utcMs));
    // Position 10 follows the ten characters of the date, where ISO 8601 has its T. The first 19
    // characters then end with the seconds.
    text[10] = ' ';
    return text.substr(0, 19);
}

bool AboveThreshold(const archive::TBatchRecord& r) {
    // A value equal to the level is not above it: at level 3, a 3 does not count and a 4 does.
    return std::any_of(r.results.begin(), r.results.end(), [&](const auto& t) { return t && t->value > r.level; });
}

std::vector<std::string> WideRow(const archive::TBatchRecord& r) {
    std::vector<std::string> row;
    for (const auto& t : r.results) {
        row.push_back(t ? std::to_string(t->value) : std::string());
        row.push_back(t ? std::to_string(t->seconds) : std::string());
    }
    row.push_back(std::to_string(r.level));
    row.push_back(AboveThreshold(r) ? "1" : "0");
    row.push_back(LocalText(r.start.utcMs));
    row.push_back(r.end ? LocalText(r.end->utcMs) : std::string());
    return row;
}

}  // namespace batches
