/*
 * Turns one archive record into the text cells of a listing row. The cells are written out by hand
 * in the order of kBatchColumns, so a column added, dropped or moved there needs the same change
 * here.
 */
#include "tools/batches/batchrow.h"

namespace batches {

std::vector<std::string> BatchRow(const archive::TBatchRecord& r) {
    // Empty text for a missing result keeps the later cells under their own headings.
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
            std::string(archive::OutcomeText(r.outcome))};
}

std::vector<std::string> BatchHeader() { return {kBatchColumns.begin(), kBatchColumns.end()}; }

}  // namespace batches
