#pragma once
// INVITEMS filled with 10,000, 100,000 and 1,000,000 rows (and 10,000,000
// with NUMBENCH_BENCH_DATABASES), one database a size, made once a run or
// kept between runs; the benchmarks of the query and of the grid share them.

#include "db/invitems_fields.h"
#include "db/query.h"
#include "engine_fixture.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bench {

inline constexpr int ScreenRows = 40;  // about what the window's grid shows

// NUMBENCH_BENCH_DATABASES names a directory where each size's database is
// kept and reused by later runs; it also adds the ten-million-row size,
// whose filling takes about ten minutes.
inline const char* keptDatabases() { return std::getenv("NUMBENCH_BENCH_DATABASES"); }

struct Database {
    testing_db::TemporaryDirectory directory;
    db::Connection connection;

    explicit Database(int rows)
    {
        if (const char* kept = keptDatabases()) {
            const auto path = std::filesystem::path(kept) / ("rows-" + std::to_string(rows) + ".fdb");
            const bool made = std::filesystem::exists(path);
            testing_db::configure(connection, path.string());
            if (made) {
                connection.connect();
                return;
            }
        } else {
            testing_db::configure(connection, (directory.path() / "TESTOFNUMBERS.FDB").string());
        }
        testing_db::createEmptyDatabase(connection);
        testing_db::runDefaultScripts(connection);
        // values in no particular order, so that sorting has work to do
        connection.executeImmediate(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE J BIGINT; BEGIN WHILE (I < " + std::to_string(rows)
            + ") DO BEGIN J = MOD(I * 7919, 1000003) - 500000;"
              "INSERT INTO INVITEMS (ITEMTEST1, ITEMTEST2, ITEMTEST3, ITEMTEST4, ITEMDECIMAL8, ITEMNUMERIC8,"
              " ITEMDECIMAL4, ITEMNUMERIC4, ITEMSNAME, ITEMSCREATED) VALUES (:J / 7.0, -:I / 3.0, :J * 1.5, :I,"
              " :J / 7.0, :I / 11.0, :I / 13.0, -:I / 17.0, 'row ' || MOD(:I, 1000), CURRENT_DATE);"
              " I = I + 1; END END");
    }
};

inline std::map<int, std::unique_ptr<Database>>& databases()
{
    static std::map<int, std::unique_ptr<Database>> made;
    return made;
}

inline Database& database(int rows)
{
    auto& slot = databases()[rows];
    if (!slot)
        slot = std::make_unique<Database>(rows);
    return *slot;
}

struct OpenQuery {
    db::Query query{"ZQueryInvItems"};
    db::InvItemsFields fields{};
    explicit OpenQuery(db::Connection& connection)
    {
        query.setConnection(&connection);
        query.setSql(db::InvItemsSql);
        fields = db::addInvItemsFields(query);
        query.open();
        query.refresh();  // the window's start-up order
    }
};

inline std::vector<int64_t> rowSizes()
{
    std::vector<int64_t> sizes{10000, 100000, 1000000};
    if (keptDatabases())
        sizes.push_back(10000000);
    return sizes;
}

// Counting goes on in a thread of its own: the processor time is the whole process's.
inline void timedAsTheWholeProcess(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

inline void Sizes(benchmark::internal::Benchmark* b)
{
    for (const int64_t rows : rowSizes())
        b->Arg(rows);
    timedAsTheWholeProcess(b);
}

}  // namespace bench
