// The query on INVITEMS of 10,000, 100,000 and 1,000,000 rows, in one run:
// what the window's start-up, a format keystroke's refresh and the
// navigator's Last/First cost in the query (a screenful of cells read and
// formatted each time), and what still passes over every row (exact sort,
// filter, find) against the raw client loop over the same rows. Beside
// them, the two ways Firebird 4 offers to reach a far row: a scrollable
// cursor and keyset paging on the primary key.

#include "bench_rows.h"
#include "db/statement.h"
#include "raw_fetch.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

namespace {

using namespace bench;

// What painting the grid asks of the query: every cell of a screenful.
size_t showScreen(db::Query& query, int firstRow)
{
    size_t characters = 0;
    const int end = std::min(query.recordCount(), firstRow + ScreenRows);
    for (int row = std::max(0, firstRow); row < end; ++row)
        for (int f = 0; f < query.fieldCount(); ++f)
            characters += query.field(f).displayTextAt(row).size();
    return characters;
}

void RawFetchLoop(benchmark::State& state)
{
    auto& connection = database(static_cast<int>(state.range(0))).connection;
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::fetchEveryRow(connection));
}

void OpenAndShow(benchmark::State& state)
{
    auto& connection = database(static_cast<int>(state.range(0))).connection;
    size_t held = 0;
    for (auto _ : state) {
        OpenQuery open(connection);
        benchmark::DoNotOptimize(showScreen(open.query, 0));
        held = open.query.rowBytesHeld();
    }
    state.counters["bytes_held"] = static_cast<double>(held);
}

// Opening, then counting the rest of the rows in the window's slices: the
// whole cost of the keys, spread out so no event waits more than a slice.
void OpenThenCountEveryRow(benchmark::State& state)
{
    auto& connection = database(static_cast<int>(state.range(0))).connection;
    int slices = 0;
    for (auto _ : state) {
        OpenQuery open(connection);
        slices = 0;
        // as the window does: slices while counting here, a look now and
        // then while another thread counts
        for (; open.query.keysPending(); ++slices) {
            open.query.readMoreKeys(db::Query::KeySlice);
            if (open.query.countsElsewhere() && open.query.keysPending())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        benchmark::DoNotOptimize(open.query.recordCount());
    }
    state.counters["slices"] = slices;
}

// A keystroke once every row is counted (while they are still being
// counted a refresh starts the count again: OpenAndShow's cost).
void RefreshAndShow(benchmark::State& state)
{
    OpenQuery open(database(static_cast<int>(state.range(0))).connection);
    open.query.readAllKeys();
    for (auto _ : state) {
        open.query.refresh();
        benchmark::DoNotOptimize(showScreen(open.query, open.query.currentRow()));
    }
}

// Once every row is counted; the first Last while they are still being
// counted waits for the rest of the count.
void LastThenFirst(benchmark::State& state)
{
    OpenQuery open(database(static_cast<int>(state.range(0))).connection);
    open.query.readAllKeys();
    for (auto _ : state) {
        open.query.last();
        benchmark::DoNotOptimize(showScreen(open.query, open.query.currentRow() - ScreenRows + 1));
        open.query.first();
        benchmark::DoNotOptimize(showScreen(open.query, 0));
    }
}

// Times a change of the rows' order or selection up to the first screen
// shown; putting the rows back as they were is not timed.
template <typename Change, typename Undo>
void timeChangeAndShow(benchmark::State& state, db::Query& query, Change change, Undo undo)
{
    for (auto _ : state) {
        change();
        benchmark::DoNotOptimize(showScreen(query, 0));
        state.PauseTiming();
        undo();
        state.ResumeTiming();
    }
}

void SortByDecimalAndShow(benchmark::State& state)
{
    OpenQuery open(database(static_cast<int>(state.range(0))).connection);
    timeChangeAndShow(
        state, open.query, [&] { open.query.setOrder(open.fields.ITEMDECIMAL8, false); },
        [&] { open.query.setOrder(nullptr); });
}

void FilterAndShow(benchmark::State& state)
{
    OpenQuery open(database(static_cast<int>(state.range(0))).connection);
    const db::Field* decimal = open.fields.ITEMDECIMAL8;
    const numeric::Decimal limit = *numeric::Decimal::fromString("0");
    timeChangeAndShow(
        state, open.query,
        [&] {
            open.query.setFilter([&](const std::byte* row) {
                const auto value = decimal->valueIn(row);
                return std::holds_alternative<numeric::Decimal>(value) && std::get<numeric::Decimal>(value) > limit;
            });
        },
        [&] { open.query.setFilter(nullptr); });
}

void FindAbsentText(benchmark::State& state)
{
    OpenQuery open(database(static_cast<int>(state.range(0))).connection);
    const db::Field* name = open.fields.ITEMSNAME;
    for (auto _ : state)
        benchmark::DoNotOptimize(open.query.findRow(
            [&](const std::byte* row) { return name->displayTextIn(row).find("absent") != std::string::npos; }, 0));
}

// --- the two ways to a far row, measured bare on the client API ---

struct RawStatement {
    db::Connection& connection;
    db::Transaction transaction;
    Firebird::IStatement* statement = nullptr;
    RawStatement(db::Connection& c, const std::string& sql)
        : connection(c),
          transaction(c, db::Transaction::Mode::ReadOnly)
    {
        db::ThrowingStatus status(c.client());
        statement = c.attachment()->prepare(&status, transaction.handle(), 0, sql.c_str(), 3,
                                            Firebird::IStatement::PREPARE_PREFETCH_METADATA);
    }
    ~RawStatement() { statement->release(); }
};

// Opens a scrollable cursor on every row and hands it to `move`, timed.
template <typename Move> void onScrollableCursor(benchmark::State& state, Move&& move)
{
    auto& connection = database(static_cast<int>(state.range(0))).connection;
    for (auto _ : state) {
        RawStatement raw(connection, db::InvItemsSql);
        db::ThrowingStatus status(connection.client());
        Firebird::IMessageMetadata* out = raw.statement->getOutputMetadata(&status);
        std::vector<std::byte> row(out->getMessageLength(&status));
        Firebird::IResultSet* cursor = raw.statement->openCursor(&status, raw.transaction.handle(), nullptr, nullptr,
                                                                 out, Firebird::IStatement::CURSOR_TYPE_SCROLLABLE);
        move(*cursor, status, row.data());
        cursor->close(&status);
        out->release();
    }
}

void ScrollableCursorLast(benchmark::State& state)
{
    onScrollableCursor(state, [](Firebird::IResultSet& cursor, db::ThrowingStatus& status, std::byte* row) {
        benchmark::DoNotOptimize(cursor.fetchLast(&status, row));
        benchmark::DoNotOptimize(cursor.fetchAbsolute(&status, 1, row));
    });
}

void ScrollableCursorMiddle(benchmark::State& state)
{
    const int middle = static_cast<int>(state.range(0) / 2);
    onScrollableCursor(state, [middle](Firebird::IResultSet& cursor, db::ThrowingStatus& status, std::byte* row) {
        benchmark::DoNotOptimize(cursor.fetchAbsolute(&status, middle, row));
    });
}

void KeysetLastPage(benchmark::State& state)
{
    auto& connection = database(static_cast<int>(state.range(0))).connection;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            bench::fetchEveryRow(connection, "SELECT * FROM INVITEMS ORDER BY INVITEMSID DESC ROWS 64"));
}

// The engine's own count of the rows: what counting them may cost at most twice.
void EngineCount(benchmark::State& state)
{
    auto& connection = database(static_cast<int>(state.range(0))).connection;
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::fetchEveryRow(connection, "SELECT COUNT(*) FROM INVITEMS"));
}

void KeysOnly(benchmark::State& state)
{
    auto& connection = database(static_cast<int>(state.range(0))).connection;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            bench::fetchEveryRow(connection, "SELECT INVITEMSID FROM INVITEMS ORDER BY INVITEMSID"));
}

}  // namespace

BENCHMARK(RawFetchLoop)->Apply(Sizes);
BENCHMARK(OpenAndShow)->Apply(Sizes);
BENCHMARK(OpenThenCountEveryRow)->Apply(Sizes);
BENCHMARK(RefreshAndShow)->Apply(Sizes);
BENCHMARK(LastThenFirst)->Apply(Sizes);
BENCHMARK(SortByDecimalAndShow)->Apply(Sizes);
BENCHMARK(FilterAndShow)->Apply(Sizes);
BENCHMARK(FindAbsentText)->Apply(Sizes);
BENCHMARK(EngineCount)->Apply(Sizes);
BENCHMARK(KeysOnly)->Apply(Sizes);
BENCHMARK(KeysetLastPage)->Apply(Sizes);
BENCHMARK(ScrollableCursorLast)->Apply(Sizes);
BENCHMARK(ScrollableCursorMiddle)->Apply(Sizes);
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    bench::databases().clear();  // detached while the client library is still there
    return 0;
}
