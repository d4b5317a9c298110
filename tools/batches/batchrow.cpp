#include "tools/batches/batchrow.h"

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

}  // namespace batches
