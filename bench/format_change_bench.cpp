// From a keystroke in a format box to the grid showing the new text, with
// 10,000 rows in INVITEMS, against the refresh's re-read of the rows alone;
// and from a post of one changed value to the grid showing it.

#include "dialogs.h"
#include "engine_fixture.h"
#include "form1.h"
#include "widgets/db_grid.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>

#include <filesystem>

namespace {

// Inserted once into the shared window's table before any benchmark runs.
constexpr int Rows = 10000;

// Answers every question Yes and ends the process on any error, so no benchmark stops at a modal
// box or times a failure.
class SilentDialogs : public Dialogs {
public:
    Answer askYesNo(QWidget*, const QString&, const QString&) override { return Answer::Yes; }
    void showMessage(QWidget*, const QString&) override { }
    void showError(QWidget*, const QString& message) override { qFatal("%s", qPrintable(message)); }
};

// Built by bench() on first use and shared by all three benchmarks; main resets its window before
// the QApplication goes away.
struct Bench {
    testing_db::TemporaryDirectory directory;
    SilentDialogs dialogs;
    std::unique_ptr<TForm1> window;

    Bench()
    {
        // The window is given an executable path inside the temporary directory, so the runtime
        // directory beside the test binary is linked in under the same name there.
        const auto runtime = std::filesystem::path(testing_db::testExecutablePath()).parent_path() / "fb464";
        std::filesystem::create_directory_symlink(runtime, directory.path() / "fb464");
        QDir::setCurrent(QString::fromStdString(directory.path().string()));
        FormEnvironment environment;
        environment.executablePath = QString::fromStdString((directory.path() / "numbench").string());
        environment.dialogs = &dialogs;
        window = std::make_unique<TForm1>(environment);
        window->ZConnectionMain.executeImmediate(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(Rows)
            + ") DO BEGIN "
              "INSERT INTO INVITEMS (ITEMTEST1, ITEMTEST2, ITEMDECIMAL8, ITEMNUMERIC8, ITEMDECIMAL4, ITEMNUMERIC4,"
              " ITEMSNAME) VALUES (:I / 7.0, -:I / 3.0, :I / 7.0, :I / 11.0, :I / 13.0, -:I / 17.0, 'row');"
              " I = I + 1; END END");
        // Re-reads the query so the grid holds the inserted rows. Showing the window and
        // processing events then lays it out before any timing begins.
        window->ZQueryInvItems.refresh();
        window->resize(1130, 576);
        window->show();
        QApplication::processEvents();
    }
};

Bench& bench()
{
    static Bench instance;
    return instance;
}

void KeystrokeToGrid(benchmark::State& state)
{
    TForm1& form = *bench().window;
    bool alternate = false;
    for (auto _ : state) {
        // one typed character: the box's text changes, its handler runs
        form.EditItemtest1DisplayFormat->setText(alternate ? "#,##0.00" : "#,##0.000");
        alternate = !alternate;
        // repaint draws synchronously, so painting the grid in the new format falls inside the
        // timed iteration.
        form.RxDBGrid1->viewport()->repaint();  // the grid shows the new text
    }
}

void PostToGrid(benchmark::State& state)
{
    TForm1& form = *bench().window;
    bool alternate = false;
    for (auto _ : state) {
        // Each iteration times a whole edit, change and post, followed by the grid's repaint.
        form.ZQueryInvItems.edit();
        form.ZQueryInvItemsITEMDECIMAL8->setText(alternate ? "1.5" : "2.25");
        alternate = !alternate;
        form.ZQueryInvItems.post();
        form.RxDBGrid1->viewport()->repaint();
    }
}

// The baseline the other two are read against: the query's re-read alone, with no keystroke or
// repaint.
void RefreshOnly(benchmark::State& state)
{
    TForm1& form = *bench().window;
    for (auto _ : state)
        form.ZQueryInvItems.refresh();
}

}  // namespace

BENCHMARK(KeystrokeToGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(PostToGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(RefreshOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The offscreen platform is used unless the caller chose one, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The window and its connection go before the QApplication on this stack does; the static
    // Bench itself outlives main.
    bench().window.reset();
    return 0;
}
