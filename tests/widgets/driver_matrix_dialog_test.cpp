// The Drivers window: the latest matrix from its folder, a bar's worst
// examples under the mouse, a new measurement with progress, and Cancel
// that ends the tool and everything it started.

#include "conformance/adapters.h"
#include "engine_fixture.h"
#include "widgets/driver_matrix_dialog.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <fstream>
#include <functional>
#include <sstream>

#include <signal.h>
#include <sys/stat.h>

namespace {

using conformance::Outcome;

// Builds a one-row matrix. Every column gets the same cell: one exact outcome and two wrong-scale
// outcomes, which matches valuesPerColumn 3. The cell's single recorded miss carries the texts the
// tooltip test looks for.
conformance::Matrix measured()
{
    conformance::Matrix matrix;
    matrix.date = "2026-12-16T10:00:00Z";
    matrix.engineVersion = "Firebird 4.0.5";
    matrix.valuesPerColumn = 3;
    conformance::MatrixRow row;
    row.layer = "PHP PDO_Firebird";
    row.client = "Firebird 4";
    row.mode = "read";
    row.version = "8.2";
    conformance::Cell cell;
    cell.add(Outcome::Exact);
    cell.add(Outcome::WrongScaleOrLow64);
    cell.add(Outcome::WrongScaleOrLow64);
    cell.misses
        = {{2, "9007199254.740995", "9007199254.740995", "4611.686021427387904", "string", Outcome::WrongScaleOrLow64}};
    for (const auto& column : conformance::matrixColumns())
        row.cells[column.name] = cell;
    matrix.rows.push_back(row);
    return matrix;
}

class DriverMatrixDialogTest : public ::testing::Test {
protected:
    // Writes the matrix as matrix.json in the folder, which the dialog reads as the latest
    // measurement.
    void writeMatrix(const conformance::Matrix& matrix)
    {
        std::ofstream out(folder.path() / "matrix.json");
        conformance::writeJson(matrix, out);
    }
    // A stand-in for numbench-conformance: its progress lines, then the
    // matrix in --out, or a long wait.
    QString fakeTool(const char* body)
    {
        // The script is written with a bash shebang and the body, then given owner read, write and
        // execute, so the dialog can start it as a program.
        const auto path = folder.path() / "fake-tool.sh";
        std::ofstream(path) << "#!/usr/bin/env bash\n" << body << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return QString::fromStdString(path.string());
    }
    QString folderText() const { return QString::fromStdString(folder.path().string()); }

    // A fresh temporary folder for each test, so no matrix or script is carried from one test to
    // the next.
    testing_db::TemporaryDirectory folder;
};

TEST_F(DriverMatrixDialogTest, ShowsTheLatestMatrixAndABarsWorstExamples)
{
    writeMatrix(measured());
    // An empty tool path: the dialog can show a matrix but has nothing to run.
    widgets::DriverMatrixDialog dialog(folderText(), {});
    EXPECT_TRUE(dialog.statusText().contains("2026-12-16T10:00:00Z")) << dialog.statusText().toStdString();
    dialog.show();
    widgets::DriverMatrixView* view = dialog.view();
    view->resize(view->sizeHint());
    // somewhere on the first bar of the first row: the first place from the
    // top that tells of a bar (the headings' height follows their text)
    QString tip;
    // Probes every 5 pixels across and 3 down until some point gives a tooltip. The first hit,
    // from the top, lands on the first row's first bar.
    for (int y = 0; y < view->height() && tip.isEmpty(); y += 3)
        for (int x = 0; x < view->width() && tip.isEmpty(); x += 5)
            tip = view->toolTipAt(QPoint(x, y));
    EXPECT_TRUE(tip.contains("PHP PDO_Firebird")) << tip.toStdString();
    EXPECT_TRUE(tip.contains("4611.686021427387904")) << tip.toStdString();
    // The count 2 is the two WrongScaleOrLow64 outcomes added to the cell.
    EXPECT_TRUE(tip.contains("wrong scale or low 64 bits: 2")) << tip.toStdString();
    // With no tool, the Measure Again button is expected to be disabled wherever it appears.
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == "Measure Again") {
            EXPECT_FALSE(button->isEnabled()) << "no tool, nothing to run";
        }
}

TEST_F(DriverMatrixDialogTest, SaysSoWhenThereIsNoMeasurementYet)
{
    widgets::DriverMatrixDialog dialog(folderText(), {});
    // With no matrix.json, reload returns false and the status says so.
    EXPECT_FALSE(dialog.reload());
    EXPECT_TRUE(dialog.statusText().startsWith("No measurement yet")) << dialog.statusText().toStdString();
    // One probe inside the view finds no tooltip, since there are no bars.
    EXPECT_TRUE(dialog.view()->toolTipAt(QPoint(100, 70)).isEmpty());
}

// What may stand in the folder in a matrix's place: each refused at once
// (the window must not wait on a fifo nor read a device without end) and
// named, so that it is not taken for "no measurement yet".
TEST_F(DriverMatrixDialogTest, AMatrixThatCannotBeReadIsNamedAndNeverWaitedFor)
{
    std::ostringstream whole;
    conformance::writeJson(measured(), whole);
    const std::string json = whole.str();
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* says;
    };
    // Each case replaces matrix.json with something else. A fifo, a symlink whose target is a
    // device, and a directory must count as not a regular file. Truncated, binary, wrong-shaped
    // and empty contents must count as damaged.
    const Case cases[] = {
        {"a fifo", [](const auto& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "not a regular file"},
        {"a link to /dev/zero", [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); },
         "not a regular file"},
        {"a folder", [](const auto& path) { std::filesystem::create_directory(path); }, "not a regular file"},
        {"a file cut short", [&](const auto& path) { std::ofstream(path) << json.substr(0, json.size() / 2); },
         "damaged"},
        {"random bytes", [](const auto& path) { std::ofstream(path) << "\x8f\x01PK\x03\x04\xff{{]"; }, "damaged"},
        {"JSON of something else", [](const auto& path) { std::ofstream(path) << "[1, 2, 3]"; }, "damaged"},
        {"an empty file", [](const auto& path) { std::ofstream{path}; }, "damaged"},
    };
    for (const Case& c : cases) {
        const auto path = folder.path() / "matrix.json";
        // remove_all, since the folder case leaves a directory in the path.
        std::filesystem::remove_all(path);
        c.make(path);
        widgets::DriverMatrixDialog dialog(folderText(), {});
        EXPECT_FALSE(dialog.reload()) << c.name;
        const std::string status = dialog.statusText().toStdString();
        EXPECT_NE(status.find("cannot be shown"), std::string::npos) << c.name << ": " << status;
        EXPECT_NE(status.find(c.says), std::string::npos) << c.name << ": " << status;
        // Every refusal must also point the user to Measure Again.
        EXPECT_NE(status.find("Measure Again"), std::string::npos) << c.name << ": says what to do: " << status;
    }
}

TEST_F(DriverMatrixDialogTest, AMeasurementShowsItsProgressAndThenItsMatrix)
{
    writeMatrix(measured());
    const std::string source = (folder.path() / "matrix.json").string();
    // The script prints a progress line to stderr and waits 0.3 s. It then copies the matrix with
    // its timestamp swapped for a later one into the folder given as its second argument. The copy
    // goes to a temporary name and is renamed over matrix.json, so the status can show the new
    // matrix.
    const QString tool = fakeTool(("echo '[1/2] PHP PDO_Firebird, read' >&2; sleep 0.3; "
                                   "sed 's/2026-12-16T10:00:00Z/2026-12-17T09:00:00Z/' '"
                                   + source + "' > \"$2/matrix.new\" && mv \"$2/matrix.new\" \"$2/matrix.json\"")
                                      .c_str());
    widgets::DriverMatrixDialog dialog(folderText(), tool);
    // runFinished carries a success flag as its first argument, and true is expected after a
    // completed run.
    QSignalSpy finished(&dialog, &widgets::DriverMatrixDialog::runFinished);
    dialog.startRun();
    EXPECT_TRUE(dialog.running());
    // Waits up to 10 s for the run to end.
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(dialog.statusText().contains("2026-12-17T09:00:00Z")) << dialog.statusText().toStdString();
}

// "Measure a database…" asks for a file and runs the tool on it; a
// dialog closed without a choice runs nothing.
TEST_F(DriverMatrixDialogTest, MeasureADatabaseRunsTheToolOnTheChosenFile)
{
    writeMatrix(measured());
    const std::string arguments = (folder.path() / "arguments").string();
    // The script writes each of its arguments on its own line to a file, so the test sees exactly
    // what the dialog passed.
    const QString tool = fakeTool(("printf '%s\\n' \"$@\" > '" + arguments + "'").c_str());
    struct Case {
        QString chosen;
        std::string expected;  // the tool's arguments, one a line; empty: not started
    };
    const QString file = QStringLiteral("/home/someone/My Shop/shop 2024.fdb");
    const Case cases[] = {
        {file, "--out\n" + folder.path().string() + "\n--database\n" + file.toStdString() + "\n"},
        {QString(), ""},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(arguments);
        widgets::DriverMatrixDialog dialog(folderText(), tool);
        int asked = 0;
        // The chooser is asked once per click. Its QString result is the file; an empty one means
        // the dialog was closed without a choice.
        dialog.setDatabaseChooser([&] {
            ++asked;
            return c.chosen;
        });
        QPushButton* button = nullptr;
        for (QPushButton* candidate : dialog.findChildren<QPushButton*>())
            if (candidate->text() == QStringLiteral("Measure a database…"))
                button = candidate;
        ASSERT_NE(button, nullptr) << "no Measure a database… button";
        ASSERT_TRUE(button->isEnabled());
        QSignalSpy finished(&dialog, &widgets::DriverMatrixDialog::runFinished);
        button->click();
        EXPECT_EQ(asked, 1);
        // With no file chosen, the tool must not start, and so no arguments file appears.
        if (c.expected.empty()) {
            EXPECT_FALSE(dialog.running()) << "started without a file";
            EXPECT_FALSE(std::filesystem::exists(arguments));
            continue;
        }
        // While a run is going the button is disabled, so a second run cannot start. It is enabled
        // again after runFinished.
        EXPECT_FALSE(button->isEnabled()) << "a second run while one runs";
        ASSERT_TRUE(finished.wait(10000));
        std::ifstream in(arguments);
        std::stringstream got;
        got << in.rdbuf();
        EXPECT_EQ(got.str(), c.expected);
        EXPECT_TRUE(button->isEnabled());
    }
    // A dialog built without a tool has the button disabled.
    widgets::DriverMatrixDialog without(folderText(), {});
    for (QPushButton* candidate : without.findChildren<QPushButton*>()) {
        if (candidate->text() == QStringLiteral("Measure a database…")) {
            EXPECT_FALSE(candidate->isEnabled()) << "no tool, nothing to run";
        }
    }
}

TEST_F(DriverMatrixDialogTest, CancelEndsTheToolAndWhatItStartedAndKeepsTheOldMatrix)
{
    writeMatrix(measured());
    const auto pidFile = folder.path() / "grandchild.pid";
    // The script starts a background subshell that writes its own PID ($BASHPID) and sleeps 30 s,
    // and then sleeps 30 s itself. The subshell is a grandchild of the dialog, which is what the
    // check at the end looks for.
    const QString tool = fakeTool(("(echo $BASHPID > '" + pidFile.string() + "'; sleep 30) & sleep 30").c_str());
    widgets::DriverMatrixDialog dialog(folderText(), tool);
    QSignalSpy finished(&dialog, &widgets::DriverMatrixDialog::runFinished);
    dialog.startRun();
    // The 200 ms wait lets the grandchild start and write its PID before the cancel.
    QTest::qWait(200);
    QElapsedTimer clock;
    clock.start();
    // cancelRun ends the run before it returns. Afterwards the dialog is not running, well under
    // the 30 s sleep, and runFinished has fired exactly once, with false.
    dialog.cancelRun();
    EXPECT_FALSE(dialog.running());
    EXPECT_LT(clock.elapsed(), 8000);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(dialog.statusText().contains("2026-12-16T10:00:00Z")) << "the matrix before it";
    // Gives the grandchild 300 ms to end before its state is read.
    QTest::qWait(300);
    pid_t grandchild = 0;
    std::ifstream(pidFile) >> grandchild;
    ASSERT_GT(grandchild, 0);
    // gone, or a zombie waiting for whoever adopted it
    std::string state;
    // The third field of /proc/<pid>/stat is the process state. A missing file leaves state empty,
    // which means the process is gone.
    if (std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat"); stat) {
        std::string pid, name;
        stat >> pid >> name >> state;
    }
    EXPECT_TRUE(state.empty() || state == "Z") << "the tool's own children end with it, state " << state;
}

}  // namespace
