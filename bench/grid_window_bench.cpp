// The grid on every row of INVITEMS at 10,000, 100,000 and 1,000,000 rows
// (and 10,000,000 with NUMBENCH_BENCH_DATABASES), shown on the offscreen
// platform: what the view holds for the rows once they are all counted, and
// what going to the last row and back, and scrolling far, cost. Each with
// the grid's window of rows and with one model row for every row (as the
// grid was), in one run.

#include "bench_rows.h"
#include "widgets/data_source.h"
#include "widgets/db_grid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>

#include <malloc.h>

#include <chrono>
#include <fstream>
#include <limits>
#include <string>
#include <thread>

namespace {

using namespace bench;

enum Rows { Window, EveryRow };

// A line of /proc/self/status, in kB.
long statusKb(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0)
            return std::stol(line.substr(key.size() + 1));
    return -1;
}

// The grid as the window has it: every field a column, about the window's size.
struct ShownGrid {
    OpenQuery open;
    widgets::DataSource source;
    widgets::DBGrid grid;

    ShownGrid(db::Connection& connection, Rows rows) : open(connection)
    {
        if (rows == EveryRow)
            grid.setWindowRows(std::numeric_limits<int>::max());
        QVector<widgets::GridColumn> columns;
        for (int f = 0; f < open.query.fieldCount(); ++f) {
            const QString name = QString::fromStdString(open.query.field(f).fieldName());
            columns << widgets::GridColumn{name, name, 225};
        }
        grid.setColumns(columns, 0.5);
        source.setDataSet(&open.query);
        grid.setDataSource(&source);
        grid.resize(1100, 400);
        grid.show();
        // as the window does: a look every now and then while another thread counts
        while (open.query.keysPending()) {
            open.query.readMoreKeys(db::Query::KeySlice);
            QCoreApplication::processEvents();
            if (open.query.countsElsewhere() && open.query.keysPending())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        QCoreApplication::processEvents();
    }
    ~ShownGrid()
    {
        grid.setDataSource(nullptr);
        source.setDataSet(nullptr);
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&grid, &press);
        QCoreApplication::processEvents();
        grid.viewport()->repaint();
    }
};

db::Connection& connectionFor(const benchmark::State& state)
{
    return database(static_cast<int>(state.range(0))).connection;
}

// Opening, counting every row and showing them; what the process holds for
// it beside what it held before, and how many rows the view's model has.
void GridOnEveryRow(benchmark::State& state)
{
    const Rows rows = static_cast<Rows>(state.range(1));
    db::Connection& connection = connectionFor(state);
    long grown = 0;
    int modelRows = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const long before = statusKb("VmRSS");
        ShownGrid shown(connection, rows);
        grown = statusKb("VmRSS") - before;
        modelRows = shown.grid.model()->rowCount();
    }
    state.counters["model_rows"] = modelRows;
    state.counters["rss_grown_MB"] = grown / 1024.0;
}

void GridLastThenFirst(benchmark::State& state)
{
    ShownGrid shown(connectionFor(state), static_cast<Rows>(state.range(1)));
    for (auto _ : state) {
        shown.key(Qt::Key_End, Qt::ControlModifier);
        shown.key(Qt::Key_Home, Qt::ControlModifier);
    }
}

// The scroll bar dragged to each eighth of the table in turn, each shown.
void GridScrollFar(benchmark::State& state)
{
    ShownGrid shown(connectionFor(state), static_cast<Rows>(state.range(1)));
    QScrollBar* bar = shown.grid.rowsScrollBar();
    int eighth = 0;
    for (auto _ : state) {
        eighth = (eighth + 3) % 8;
        bar->setValue(bar->maximum() / 8 * eighth);
        QCoreApplication::processEvents();
        shown.grid.viewport()->repaint();
    }
}

void SizesAndRows(benchmark::internal::Benchmark* b)
{
    b->ArgsProduct({rowSizes(), {Window, EveryRow}})->ArgNames({"rows", "every_row"});
    timedAsTheWholeProcess(b);
}

}  // namespace

BENCHMARK(GridOnEveryRow)->Apply(SizesAndRows);
BENCHMARK(GridLastThenFirst)->Apply(SizesAndRows);
BENCHMARK(GridScrollFar)->Apply(SizesAndRows);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Blocks of the size of a view's rows always come from the system and go
    // back to it when freed, so what a grid holds shows in the resident size
    // however often it was built before (the allocator's threshold would grow).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    bench::databases().clear();  // detached while the client library is still there
    return 0;
}
