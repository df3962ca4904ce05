// A layer with known faults, run as the runner runs an adapter: each value
// lands in the class of its fault, and a crash, a hang, a fatal error or a
// missing program is a result, never the end of the run.

#include "conformance/adapter_output.h"
#include "conformance/child_process.h"
#include "conformance/scoring.h"

#include <gtest/gtest.h>

namespace {

using namespace conformance;
using namespace std::chrono_literals;

const std::vector<CorpusValue> Corpus = {
    {1, "N25", "1.5", "1.500000000000000"},
    {2, "DF34", "0.1234567890123456789012345678901234", "0.1234567890123456789012345678901234"},
    {3, "N16", "900719925474.0995", "900719925474.0995"},
    {4, "DF34", "0.1234567890123456789012345678901234", "0.1234567890123456789012345678901234"},
    {5, "N25", "9007199254.740995", "9007199254.740995000000000"},
    {6, "DF16", "1.5", "1.5"},
    {7, "DF16", "1.5", "1.5"},
    {8, "DF16", "1.5", "1.5"},
    {9, "DF16", "1.5", "1.5"},
    {10, "N16", "1E30", "1E30"},
};

// Runs the fake adapter under bash in read mode for one column, with nothing on stdin. FAKE_END
// picks how it ends. The cell starts empty, so its counts are this run's alone.
Cell runFake(const char* end, const std::string& column, std::chrono::milliseconds limit = 20s)
{
    const ChildResult child = runChild({"bash", NUMBENCH_FAKE_ADAPTER, "read", column}, {{"FAKE_END", end}}, "", limit);
    Cell cell;
    // The stored map is empty; only the write test passes false along with the values the engine
    // stored.
    scoreRun(cell, column, true, Corpus, child, parseAdapterOutput(child.out), {});
    return cell;
}

// Counts are indexed by the outcome's underlying value.
int count(const Cell& cell, Outcome outcome) { return cell.counts[static_cast<size_t>(outcome)]; }

TEST(FakeAdapter, EachValueLandsInTheClassOfItsFault)
{
    // Each column's expected counts add up to its values in Corpus: N25 has ids 1 and 5, DF34 ids
    // 2 and 4, N16 ids 3 and 10, and DF16 ids 6 to 9.
    const struct {
        const char* column;
        std::vector<std::pair<Outcome, int>> expected;
    } cases[] = {
        {"N25", {{Outcome::Exact, 1}, {Outcome::WrongScaleOrLow64, 1}}},
        // the fake says nothing of what it hands over: its texts are held
        // like strings, and a double recognised only where nothing else fits
        {"DF34", {{Outcome::Rounded, 2}}},
        {"N16", {{Outcome::OneUlpOff, 1}, {Outcome::Error, 1}}},
        {"DF16", {{Outcome::NullOrPlaceholder, 2}, {Outcome::RawBytes, 1}, {Outcome::OtherValue, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        const Cell cell = runFake("normally", c.column);
        int total = 0;
        for (const auto& [outcome, n] : c.expected) {
            EXPECT_EQ(count(cell, outcome), n) << outcomeName(outcome);
            total += n;
        }
        // Every value is scored exactly once, and each one that is not exact leaves one miss. For
        // N16 that is 2 values, 0 exact and 2 misses.
        EXPECT_EQ(cell.total(), total);
        EXPECT_EQ(static_cast<int>(cell.misses.size()), total - cell.exact());
    }
}

TEST(FakeAdapter, AnEndingRunIsAResultForEveryValueItDidNotReach)
{
    const struct {
        const char* end;
        Outcome rest;
        int reached;  // values answered before the end
    } cases[] = {
        {"crash", Outcome::CrashOrHang, 1},
        {"hang", Outcome::CrashOrHang, 1},
        {"fatal", Outcome::Error, 0},
        {"garbage", Outcome::Error, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.end);
        // The short limit makes the hang case end soon, when the runner stops the child at its
        // limit.
        const Cell cell = runFake(c.end, "N25", 1500ms);
        // N25 has two corpus values whatever the ending. The ones reached are exact, and the rest
        // go to the ending's class: a crash gives 1 Exact and 1 CrashOrHang, a fatal error 0 and 2
        // Error.
        EXPECT_EQ(cell.total(), 2);
        EXPECT_EQ(cell.exact(), c.reached);
        EXPECT_EQ(count(cell, c.rest), 2 - c.reached);
    }
}

TEST(FakeAdapter, AMissingProgramIsAnErrorForEveryValue)
{
    // No such program is on the path, so the child never starts and prints nothing.
    const ChildResult child = runChild({"numbench-no-such-layer", "read", "N25"}, {}, "", 5s);
    EXPECT_FALSE(child.started);
    Cell cell;
    scoreRun(cell, "N25", true, Corpus, child, parseAdapterOutput(child.out), {});
    // Both N25 values count as Error even though nothing ran.
    EXPECT_EQ(count(cell, Outcome::Error), 2);
    ASSERT_FALSE(cell.misses.empty());
    // The miss names the program that could not be started.
    EXPECT_NE(cell.misses[0].got.find("numbench-no-such-layer"), std::string::npos) << cell.misses[0].got;
}

TEST(FakeAdapter, ALookupIsScoredByTheRowItFoundForEveryValueItWasGiven)
{
    const std::vector<CorpusValue> corpus = {
        {1, "DF16", "1.5", "1.5"},   {2, "DF16", "NaN", "NaN"},       {3, "DF16", "0.1", "0.1"},
        {4, "DF16", "2.50", "2.50"}, {5, "DF16", "1E+400", "1E+400"}, {6, "DF16", "-0", "-0"},
        {7, "DF16", "3", "3"},
    };
    std::string input;
    // One line per findable value, id and engine text split by a tab, e.g. "1\t1.5\n".
    for (const CorpusValue& value : corpus)
        if (findable(value))
            input += std::to_string(value.id) + "\t" + value.engineText + "\n";
    EXPECT_EQ(input.find("NaN"), std::string::npos) << "NaN equals nothing: no lookup finds it";
    const ChildResult child = runChild({"bash", NUMBENCH_FAKE_ADAPTER, "find", "DF16", "native"}, {}, input, 20s);
    Cell cell;
    scoreRun(cell, MatrixColumn{"DF16", "DECFLOAT(16)", "DECFLOAT(16)", "DECFLOAT(16)"}, RunKind::Find, corpus, child,
             parseAdapterOutput(child.out), {});
    // Seven values less NaN gives six: 3 exact plus one each of NotFound, OtherRowFound and Error.
    EXPECT_EQ(cell.total(), 6) << "every value but NaN";
    EXPECT_EQ(cell.exact(), 3);
    EXPECT_EQ(count(cell, Outcome::NotFound), 1);
    EXPECT_EQ(count(cell, Outcome::OtherRowFound), 1);
    EXPECT_EQ(count(cell, Outcome::Error), 1);
    ASSERT_EQ(cell.misses.size(), 3u);
    EXPECT_EQ(cell.misses[0].id, 3);
    EXPECT_NE(cell.misses[0].got.find("not found"), std::string::npos) << cell.misses[0].got;
    EXPECT_NE(cell.misses[0].got.find("0.1"), std::string::npos) << "the miss shows what was bound";
}

// A binary column's values are the engine's binary values: the fake's
// texts are judged as doubles, whatever their digits.
TEST(FakeAdapter, ADoubleColumnIsScoredAsBinaryValues)
{
    // The DBL column's three values; the fake prints its own text for each.
    const std::vector<CorpusValue> corpus = {
        {2, "DBL", "0.12345678901234568", "0.12345678901234568"},
        {3, "DBL", "900719925474.0994", "900719925474.0994"},
        {4, "DBL", "0.123456789012346", "0.12345678901234568"},
    };
    const ChildResult child = runChild({"bash", NUMBENCH_FAKE_ADAPTER, "read", "DBL"}, {}, "", 20s);
    Cell cell;
    scoreRun(cell, MatrixColumn{"DBL", "DOUBLE PRECISION", "DOUBLE PRECISION", "DOUBLE PRECISION"}, RunKind::Read,
             corpus, child, parseAdapterOutput(child.out), {});
    EXPECT_EQ(cell.exact(), 2);
    EXPECT_EQ(count(cell, Outcome::DoublePrintedShort), 1) << "15 digits of a double that needs 17";
}

TEST(FakeAdapter, AWriteIsJudgedByWhatTheEngineStored)
{
    // the adapter said it bound each value; the engine kept one whole, one
    // through a double, one cut, one not at all and one as NULL
    const std::vector<CorpusValue> corpus = {
        {1, "N25", "1.5", "1.500000000000000"},
        {2, "N25", "9007199254.740995", "9007199254.740995000000000"},
        {3, "N16", "1.00005", "1.0001"},
        {4, "N16", "900719925474.0995", "900719925474.0995"},
        {5, "N16", "1E30", "1E30"},
        {6, "N16", "2.5", "2.5000"},
    };
    // Built by hand, so no process runs. The output is one JSON line per id, and id 5 reports the
    // adapter's own error.
    ChildResult child;
    child.started = true;
    child.exitCode = 0;
    child.out = R"({"id": 1, "ok": true, "bound": "1.5", "type": "double"}
{"id": 2, "ok": true, "bound": "9007199254.740995", "type": "double"}
{"id": 3, "ok": true, "bound": "1.00005", "type": "string"}
{"id": 4, "ok": true, "bound": "900719925474.0995", "type": "double"}
{"id": 5, "error": "numeric overflow"}
{"id": 6, "ok": true, "bound": "2.5", "type": "string"})";
    // Stored values by id. Ids 4 and 5 are missing, so nothing was stored for them, and id 6 is
    // NULL.
    const std::map<int, std::optional<std::string>> stored
        = {{1, "1.500000000000000"}, {2, "9007199254.740995407104492"}, {3, "1.0000"}, {6, std::nullopt}};
    Cell n25, n16;
    const AdapterOutput output = parseAdapterOutput(child.out);
    // Both cells share one output and one stored map. Each takes only its own column's ids: N25
    // ids 1 and 2, N16 ids 3 to 6.
    scoreRun(n25, "N25", false, corpus, child, output, stored);
    scoreRun(n16, "N16", false, corpus, child, output, stored);
    EXPECT_EQ(n25.exact(), 1);
    // Id 2 came back with the extra digits of the double nearest the bound text.
    EXPECT_EQ(count(n25, Outcome::NearestDouble), 1);
    EXPECT_EQ(count(n16, Outcome::Cut), 1) << "the string 1.00005 cut at the scale, no double";
    EXPECT_EQ(count(n16, Outcome::Error), 2) << "nothing stored, and the adapter's own error";
    EXPECT_EQ(count(n16, Outcome::NullOrPlaceholder), 1);
    // All four N16 values miss: one Cut, two Error and one NullOrPlaceholder.
    ASSERT_EQ(n16.misses.size(), 4u);
    EXPECT_EQ(n16.misses[0].got, "1.0000") << "a write's miss shows what was stored";
}

}  // namespace
