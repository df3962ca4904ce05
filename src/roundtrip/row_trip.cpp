/*
 * Runs one typed value through every given field of a fresh row, posts that row once, and judges
 * each column against what the engine stored. A field that refuses the text is marked refused and
 * left out after the post. If the post fails, the row is cancelled and each accepted column is
 * retried alone in a new row, so a refusal can be pinned to one column. finishRow fills the
 * stored, read-back and verdict parts on both paths.
 */
#include "roundtrip/row_trip.h"

#include "db/query.h"

#include <optional>
#include <stdexcept>

namespace roundtrip {

namespace {
// The rest of a row once the engine has the value.
void finishRow(ReportRow& row, const db::Field& field, std::string stored, const numeric::FormatSettings& fs)
{
    row.cell = analyseCell(field, row.typeName, std::move(stored), fs);
    // The trip verdict compares the typed text with the read-back value, allowing the field's
    // column rounding.
    row.trip = judge(readShown(row.typed, fs), readPlain(row.cell.fieldValue), columnRounding(field));
    if (row.trip.firstDifference)
        row.marked = markPlace(row.typed, *row.trip.firstDifference, fs);
}
}  // namespace

void runRowTrip(const RowTrip& trip, const std::string& typed, std::vector<ReportRow>& rows,
                const numeric::FormatSettings& fs)
{
    trip.beginRow();
    const Reading typedReading = readShown(typed, fs);
    // Only the fields that took the text are finished after the post; the others stay NULL in the
    // row.
    std::vector<bool> given(trip.fields.size(), false);
    for (size_t c = 0; c < trip.fields.size(); ++c) {
        ReportRow& row = rows[c];
        // rows may be reused: their texts keep their buffers from value to value
        row.typed = typed;
        row.fieldValue.clear();
        row.cell = CellAnalysis{};
        row.trip = Verdict{};
        row.marked.clear();
        try {
            trip.fields[c]->setText(typed, fs);
            row.fieldValue = valueText(trip.fields[c]->value());
            // The parse verdict compares the typed text with what the field itself holds, before
            // anything is posted.
            row.parse = judge(typedReading, readPlain(row.fieldValue), columnRounding(*trip.fields[c]));
            given[c] = true;
        } catch (const std::exception& error) {
            row.parse = refused(error.what());
            // The refusal also becomes the report's verdict, since this column never reaches the
            // engine.
            row.trip = row.parse;
        }
    }
    std::optional<std::vector<std::string>> texts;
    try {
        trip.query.post();
        texts = trip.stored.readCurrent();
    } catch (const std::exception&) {
        // Cancelling drops the refused insert, so the retries' beginRow starts a clean row; texts
        // stays empty, which sends every given column down the retry path.
        trip.query.cancel();
    }
    for (size_t c = 0; c < trip.fields.size(); ++c) {
        if (!given[c])
            continue;
        if (texts) {
            finishRow(rows[c], *trip.fields[c], (*texts)[c], fs);
            continue;
        }
        // the engine refused the row: find out which column it refuses
        try {
            // The retry row carries only this column's text, so a failure here belongs to this
            // column alone.
            trip.beginRow();
            trip.fields[c]->setText(typed, fs);
            trip.query.post();
            const auto single = trip.stored.readCurrent();
            // When nothing is read back, the row is judged with an empty stored text.
            finishRow(rows[c], *trip.fields[c], single ? (*single)[c] : std::string(), fs);
        } catch (const std::exception& error) {
            trip.query.cancel();
            rows[c].trip = refused(error.what());
        }
    }
}

}  // namespace roundtrip
