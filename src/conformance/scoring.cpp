/*
 * Weighs one adapter run value by value into a matrix cell. For each corpus value of the column it
 * takes the adapter's reading, or the best error text it can find when there is none. It then
 * picks an outcome from how the child process ended and from the kind of run, adds that outcome to
 * the cell, and records each outcome that is not exact as a miss. A write is judged by what the
 * engine stored, looked up by value ID in stored, not by what was bound.
 */
#include "conformance/scoring.h"

namespace conformance {

namespace {

Reading failure(std::string message)
{
    Reading reading;
    reading.kind = Reading::Kind::Error;
    reading.text = std::move(message);
    return reading;
}

// Takes the first of these that exists: the adapter's row for the ID, the adapter's fatal error,
// the first 500 characters of the child's stderr, or a fixed text. An adapter that printed rows 1
// to 3 and then died still gets those three rows scored.
Reading readingFor(const AdapterOutput& output, const ChildResult& child, int id)
{
    if (const auto found = output.rows.find(id); found != output.rows.end())
        return found->second;
    if (!output.fatalError.empty())
        return failure(output.fatalError);
    if (!child.err.empty())
        return failure(child.err.substr(0, 500));
    return failure("the adapter said nothing about this value");
}

}  // namespace

void scoreRun(Cell& cell, const MatrixColumn& column, RunKind kind, const std::vector<CorpusValue>& corpus,
              const ChildResult& child, const AdapterOutput& output,
              const std::map<int, std::optional<std::string>>& stored)
{
    // The child was cut off by the time limit or by a signal.
    const bool cutOff = child.timedOut || child.signal != 0;
    // A nonzero bits sends the comparisons below to classifyBinary.
    const int bits = binaryBits(column.sqlType);
    for (const CorpusValue& value : corpus) {
        // Values of other columns are skipped, and so are NaN values in a find run, so they do not
        // count in the cell's total at all.
        if (value.column != column.name || (kind == RunKind::Find && !findable(value)))
            continue;
        Reading seen = readingFor(output, child, value.id);
        Outcome outcome;
        if (!child.started) {
            outcome = Outcome::Error;
        } else if (cutOff && !output.rows.count(value.id)) {
            outcome = Outcome::CrashOrHang;
            seen.text = child.timedOut ? "no answer within the time limit"
                                       : "the process ended by signal " + std::to_string(child.signal);
        } else if (kind == RunKind::Find) {
            outcome = classifyFind(seen);
            // The miss text becomes, for example, "found, 1 rows, bound 1.5".
            if (seen.kind != Reading::Kind::Error)
                seen.text = (seen.found ? "found" : "not found") + std::string(", ") + std::to_string(seen.rows)
                    + " rows, bound " + seen.text;
        } else if (kind == RunKind::Read || seen.kind == Reading::Kind::Error) {
            outcome = bits ? classifyBinary(value.engineText, bits, seen) : classify(value.engineText, seen);
        } else {
            // a write: what the engine stored of what was bound
            const Reading bound = seen;
            const auto found = stored.find(value.id);
            if (found == stored.end()) {
                seen.kind = Reading::Kind::Error;
                seen.text = "nothing was stored";
            } else if (!found->second) {
                seen.kind = Reading::Kind::Null;
                seen.text.clear();
            } else {
                seen.text = *found->second;
            }
            // A binary column compares the stored value with the engine's text alone; the bound
            // reading is not passed.
            outcome = bits ? classifyBinary(value.engineText, bits, seen)
                           : classifyWrite(value.literal, value.engineText, bound, seen);
        }
        cell.add(outcome);
        if (outcome != Outcome::Exact)
            cell.misses.push_back({value.id, value.literal, value.engineText, seen.text, seen.type, outcome, seen.as});
    }
}

void scoreRun(Cell& cell, const std::string& column, bool reading, const std::vector<CorpusValue>& corpus,
              const ChildResult& child, const AdapterOutput& output,
              const std::map<int, std::optional<std::string>>& stored)
{
    // Builds a column with only its name set, so its sqlType is empty.
    scoreRun(cell, MatrixColumn{column, "", "", ""}, reading ? RunKind::Read : RunKind::Write, corpus, child, output,
             stored);
}

bool findable(const CorpusValue& value)
{
    const std::string& text = value.engineText;
    // Either spelling anywhere in the text counts, so "-nan" is also unfindable.
    return text.find("NaN") == std::string::npos && text.find("nan") == std::string::npos;
}

}  // namespace conformance
