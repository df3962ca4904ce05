// The round-trip report on 10,000 values across the window's six numeric
// columns, against a raw client loop that does the same inserts and reads:
// one INSERT of the row with the values bound as text, returning the six
// values as the report reads them back, and one SELECT of the engine's
// text of the six columns by key, each in a transaction of its own. The report does that too, and on top parses every
// value through its field, formats it under both masks and judges every step. Each iteration gets a fresh database;
// building it is not timed.

#include "db/connection_settings.h"
#include "db/statement.h"
#include "engine_fixture.h"
#include "roundtrip/report.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <ostream>
#include <random>
#include <streambuf>

namespace {

constexpr int Values = 10000;

// Up to 8 integer digits and 0 to 8 decimals, a third negative: every value
// fits every column, and the scaled columns round some of them.
const std::vector<std::string>& values()
{
    static const std::vector<std::string> list = [] {
        std::mt19937_64 random(20260101);
        std::vector<std::string> texts;
        for (int i = 0; i < Values; ++i) {
            const auto digits = std::to_string(random() % 100000000 + 1);
            const auto decimals = static_cast<size_t>(random() % 9);
            std::string text = decimals >= digits.size() ? "0." + std::string(decimals - digits.size(), '0') + digits
                                                         : digits.substr(0, digits.size() - decimals)
                    + (decimals ? "." + digits.substr(digits.size() - decimals) : "");
            texts.push_back(random() % 3 == 0 ? "-" + text : text);
        }
        return texts;
    }();
    return list;
}

std::unique_ptr<roundtrip::ScratchDatabase> freshDatabase()
{
    return std::make_unique<roundtrip::ScratchDatabase>(db::clientLibraryPath(testing_db::testExecutablePath()),
                                                        roundtrip::defaultTableScript(),
                                                        roundtrip::defaultTriggerScript());
}

// Standard output as the report sees it, minus the terminal: counts bytes.
class CountingBuffer : public std::streambuf {
public:
    std::streamsize count = 0;

protected:
    int overflow(int c) override
    {
        ++count;
        return c;
    }
    std::streamsize xsputn(const char*, std::streamsize n) override
    {
        count += n;
        return n;
    }
};

// What numbench-report does once its database is built: every value through
// the six columns, each row written out as CSV as soon as it is complete.
void Report(benchmark::State& state)
{
    roundtrip::ReportSettings settings;
    std::streamsize bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto database = freshDatabase();
        CountingBuffer buffer;
        std::ostream out(&buffer);
        state.ResumeTiming();
        {
            roundtrip::RoundTrips trips(database->connection(), settings);
            roundtrip::ReportWriter writer(roundtrip::OutputFormat::Csv, out);
            for (const std::string& value : values())
                for (const roundtrip::ReportRow& row : trips.run(value))
                    writer.add(row);
            writer.finish();
        }
        bytes = buffer.count;
        state.PauseTiming();
        database.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Values);
    state.counters["csv_bytes"] = static_cast<double>(bytes);
}

void RawClientLoop(benchmark::State& state)
{
    const auto& columns = roundtrip::windowColumns();
    std::string names, marks, casts;
    for (const auto& column : columns) {
        names += ", " + column;
        marks += ", ?";
        casts += std::string(casts.empty() ? "" : ", ") + "CAST(" + column + " AS VARCHAR(64))";
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto database = freshDatabase();
        db::Connection& connection = database->connection();
        state.ResumeTiming();
        {
            db::Transaction prepare(connection, db::Transaction::Mode::ReadOnly);
            db::Statement insert(connection, prepare,
                                 "INSERT INTO INVITEMS (INVITEMSID" + names + ") VALUES (?" + marks + ") RETURNING "
                                     + names.substr(2));
            db::Statement select(connection, prepare, "SELECT " + casts + " FROM INVITEMS WHERE INVITEMSID = ?");
            prepare.commit();
            // the values go as text and the engine converts them, as a hand-written client would send them
            std::vector<db::ColumnInfo> shape(1 + columns.size());
            shape[0].type = SQL_INT64;
            shape[0].length = 8;
            for (size_t c = 1; c < shape.size(); ++c) {
                shape[c].type = SQL_VARYING;
                shape[c].length = 64;
                shape[c].charSet = 2;  // ASCII
            }
            const auto params = db::MessageLayout::ofColumns(connection.client(), shape);
            std::vector<std::byte> in(params.size()), key(select.input().size()), out(select.output().size()),
                readBack(insert.output().size());
            std::int64_t id = 0;
            long characters = 0;
            for (const std::string& value : values()) {
                ++id;
                db::ValueCodec::writeInt64(params.columns()[0], in.data(), id);
                for (size_t c = 1; c < shape.size(); ++c)
                    db::ValueCodec::writeString(params.columns()[c], in.data(), value);
                {
                    db::Transaction transaction(connection);
                    insert.execute(transaction, in.data(), readBack.data(), &params);
                    transaction.commit();
                }
                db::ValueCodec::writeInt64(select.input().columns()[0], key.data(), id);
                {
                    db::Transaction transaction(connection, db::Transaction::Mode::ReadOnly);
                    select.execute(transaction, key.data(), out.data());
                    transaction.commit();
                }
                for (const auto& column : select.output().columns())
                    characters += static_cast<long>(db::ValueCodec::readString(column, out.data()).size());
            }
            benchmark::DoNotOptimize(characters);
        }
        state.PauseTiming();
        database.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Values);
}

}  // namespace

BENCHMARK(RawClientLoop)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Report)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
