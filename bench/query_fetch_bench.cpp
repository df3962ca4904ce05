// Opening the bench's query on 100,000 rows of INVITEMS, against a raw
// fetch loop over the same client API, in one run. Memory per row is what
// the query's row store holds once open (rows, chunks, index), divided by
// its rows, beside the size of one row's message.

#include "db/invitems_fields.h"
#include "db/query.h"
#include "engine_fixture.h"
#include "raw_fetch.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int Rows = 100000;

struct Database {
    testing_db::TemporaryDirectory directory;
    db::Connection connection;

    Database()
    {
        testing_db::configure(connection, (directory.path() / "TESTOFNUMBERS.FDB").string());
        testing_db::createEmptyDatabase(connection);
        testing_db::runDefaultScripts(connection);
        connection.executeImmediate(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(Rows)
            + ") DO BEGIN "
              "INSERT INTO INVITEMS (ITEMTEST1, ITEMTEST2, ITEMTEST3, ITEMTEST4, ITEMDECIMAL8, ITEMNUMERIC8,"
              " ITEMDECIMAL4, ITEMNUMERIC4, ITEMSNAME, ITEMSCREATED) VALUES (:I / 7.0, -:I / 3.0, :I * 1.5, :I,"
              " :I / 7.0, :I / 11.0, :I / 13.0, -:I / 17.0, 'row ' || MOD(:I, 1000), CURRENT_DATE);"
              " I = I + 1; END END");
    }
};

Database& database()
{
    static Database instance;
    return instance;
}

void RawFetchLoop(benchmark::State& state)
{
    auto& connection = database().connection;
    for (auto _ : state)
        benchmark::DoNotOptimize(bench::fetchEveryRow(connection));
    state.SetItemsProcessed(state.iterations() * Rows);
}

void QueryOpen(benchmark::State& state)
{
    auto& connection = database().connection;
    size_t bytesPerRow = 0, messageSize = 0;
    for (auto _ : state) {
        db::Query query("ZQueryInvItems");
        query.setConnection(&connection);
        query.setSql(db::InvItemsSql);
        db::addInvItemsFields(query);
        query.open();
        bytesPerRow = query.rowBytesHeld() / static_cast<size_t>(query.recordCount());
        messageSize = query.rowLayout().size();
        benchmark::DoNotOptimize(query.recordCount());
    }
    state.SetItemsProcessed(state.iterations() * Rows);
    state.counters["bytes_per_row"] = static_cast<double>(bytesPerRow);
    state.counters["message_size"] = static_cast<double>(messageSize);
}

}  // namespace

BENCHMARK(RawFetchLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(QueryOpen)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
