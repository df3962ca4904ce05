// The precision map of the default table: its eight numeric columns with
// the window's masks, every probe typed, posted, read back and shown.
//   WholeMap: what the window's dialog waits for, the scratch database
//             built and removed included;
//   ProbesOnly: the probes alone, on a database built beforehand.

#include "db/connection_settings.h"
#include "db/invitems_fields.h"
#include "db/query.h"
#include "engine_fixture.h"
#include "roundtrip/precision_map.h"
#include "roundtrip/report.h"

#include <benchmark/benchmark.h>

namespace {

std::string clientLibrary() { return db::clientLibraryPath(testing_db::testExecutablePath()); }

std::unique_ptr<roundtrip::ScratchDatabase> defaultDatabase()
{
    return std::make_unique<roundtrip::ScratchDatabase>(clientLibrary(), roundtrip::defaultTableScript(),
                                                        roundtrip::defaultTriggerScript());
}

// The default table's columns with the window's fields and masks.
std::vector<roundtrip::MapColumn> defaultColumns()
{
    static const std::vector<roundtrip::MapColumn> columns = [] {
        const auto database = defaultDatabase();
        db::Query query;
        db::addInvItemsFields(query);
        for (const auto& [name, masks] : roundtrip::windowMasks()) {
            auto& field = static_cast<db::NumericField&>(query.fieldByName(name));
            field.setEditFormat(masks.editFormat);
            field.setDisplayFormat(masks.displayFormat);
        }
        return roundtrip::mapColumns(db::TableDescription::read(database->connection(), "INVITEMS"), query);
    }();
    return columns;
}

void WholeMap(benchmark::State& state)
{
    const auto columns = defaultColumns();
    for (auto _ : state) {
        auto map = roundtrip::computePrecisionMap(clientLibrary(), columns, numeric::FormatSettings{});
        benchmark::DoNotOptimize(map);
    }
    state.counters["columns"] = static_cast<double>(columns.size());
    state.counters["probes"] = static_cast<double>(roundtrip::probeValues().size());
}
BENCHMARK(WholeMap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void ProbesOnly(benchmark::State& state)
{
    const auto columns = defaultColumns();
    for (auto _ : state) {
        state.PauseTiming();
        auto database = std::make_unique<roundtrip::ScratchDatabase>(clientLibrary(), std::vector<std::string>{},
                                                                     std::vector<std::string>{});
        state.ResumeTiming();
        auto map = roundtrip::probeColumns(database->connection(), columns, numeric::FormatSettings{});
        benchmark::DoNotOptimize(map);
        state.PauseTiming();
        database.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(ProbesOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
