// The built program in processes of its own, next to a window of this
// process or Firebird's isql: one window per database (whatever name each
// knows it by), a database held by another program, a broken runtime, and
// termination signals.
#include "window_fixture.h"

#include "database_lock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <filesystem>
#include <functional>

namespace {

bool waitFor(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    return true;
}

class ProgramTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // a copy, not a link: the program finds its database beside its own file
        std::filesystem::copy_file(NUMBENCH_PROGRAM, executableDirectory.path() / "numbench");
        programDirectory_ = QString::fromStdString(programWorkingDirectory.path().string());
    }
    void TearDown() override
    {
        for (QProcess* process : {&program, &isql})
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        WindowTest::TearDown();
    }

    void startProgram(const QString& executable = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("NUMBENCH_SERVER"));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(programDirectory_);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(executable.isEmpty() ? executablePath() : executable, {});
        ASSERT_TRUE(program.waitForStarted(10000));
    }
    // The program holds its lock once its window is being built.
    bool programHoldsTheDatabase()
    {
        return waitFor([&] { return QFileInfo::exists(databasePath() + ".lock"); }, 20000);
    }
    void signalProgram(int signal) { ::kill(static_cast<pid_t>(program.processId()), signal); }
    // A window of this process on the database the program holds: refused,
    // naming the program, with nothing asked; the program then ends on
    // SIGTERM and the row it was given is still there.
    void secondWindowIsRefusedAndTheRowKept()
    {
        TForm1& second = start();
        EXPECT_TRUE(dialogs.questions.isEmpty());
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_TRUE(
            dialogs.errors[0].contains("is open in another window (process id " + QString::number(program.processId())))
            << dialogs.errors[0].toStdString();
        EXPECT_FALSE(second.ZQueryInvItems.active());
        EXPECT_THROW(second.BitBtnCreateDBClick(), std::runtime_error);
        stop();

        signalProgram(SIGTERM);
        ASSERT_TRUE(program.waitForFinished(5000));
        EXPECT_EQ(scalarOnDatabase("SELECT COUNT(*) FROM INVITEMS WHERE ITEMSNAME = 'keep me'"), "1");
    }
    // Closed as by Close Program, the process then ends by the signal
    // itself: what a shell or a session manager is told. (For such an end
    // QProcess gives the signal's number as the exit code.)
    void expectEndedBy(int signal)
    {
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << "ended with exit code " << program.exitCode();
        EXPECT_EQ(program.exitCode(), signal);
    }
    QString programSession() const { return programDirectory_ + "/numbench.max"; }

    // A database with one row, made by a window of this process and closed.
    void databaseWithOneRow()
    {
        start();
        stop();
        execOnDatabase("INSERT INTO INVITEMS (ITEMSNAME) VALUES ('keep me')");
        dialogs.clear();
    }

    testing_db::TemporaryDirectory programWorkingDirectory;
    QProcess program, isql;

private:
    QString programDirectory_;
};

TEST_F(ProgramTest, SecondWindowOnTheSameDatabaseSaysWhoHasItAndLeavesItAlone)
{
    databaseWithOneRow();
    startProgram();
    ASSERT_TRUE(programHoldsTheDatabase());
    QThread::msleep(1500);  // the program has opened the table

    secondWindowIsRefusedAndTheRowKept();
    if (HasFatalFailure())
        return;

    // the first window has gone, and so has its lock
    expectEndedBy(SIGTERM);
    EXPECT_FALSE(QFileInfo::exists(databasePath() + ".lock"));
    dialogs.clear();
    start();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    EXPECT_TRUE(window->ZQueryInvItems.active());
}

// The program runs from a directory of its own, where its database is a
// link to this window's: the window is refused as on the same path.
class ProgramThroughALink : public ProgramTest, public ::testing::WithParamInterface<bool> { };

TEST_P(ProgramThroughALink, SecondWindowSaysWhoHasTheDatabase)
{
    const bool hard = GetParam();
    databaseWithOneRow();
    testing_db::TemporaryDirectory elsewhere;
    const std::filesystem::path other = elsewhere.path();
    std::filesystem::copy_file(NUMBENCH_PROGRAM, other / "numbench");
    std::filesystem::create_directory_symlink(std::filesystem::read_symlink(executableDirectory.path() / "fb464"),
                                              other / "fb464");
    const std::filesystem::path database = databasePath().toStdString();
    if (hard)
        std::filesystem::create_hard_link(database, other / "TESTOFNUMBERS.FDB");
    else
        std::filesystem::create_symlink(database, other / "TESTOFNUMBERS.FDB");
    const QString link = QString::fromStdString((other / "TESTOFNUMBERS.FDB").string());

    startProgram(QString::fromStdString((other / "numbench").string()));
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(DatabaseLock::lockFileName(link)); }, 20000));
    QThread::msleep(1500);  // the program has opened the table
    ASSERT_EQ(program.state(), QProcess::Running);

    secondWindowIsRefusedAndTheRowKept();
    if (HasFatalFailure())
        return;
    dialogs.clear();
    start();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    EXPECT_TRUE(window->ZQueryInvItems.active());
}

INSTANTIATE_TEST_SUITE_P(Links, ProgramThroughALink, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Hard" : "Symbolic"); });

TEST_F(ProgramTest, LockLeftByACrashedProgramIsTakenOver)
{
    databaseWithOneRow();
    startProgram();
    ASSERT_TRUE(programHoldsTheDatabase());
    QThread::msleep(1500);
    program.kill();  // SIGKILL: no clean-up at all
    ASSERT_TRUE(program.waitForFinished(5000));
    ASSERT_TRUE(QFileInfo::exists(databasePath() + ".lock")) << "the crash left its lock";

    TForm1& form = start();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
    EXPECT_TRUE(form.ZQueryInvItems.active());
    EXPECT_EQ(form.ZQueryInvItems.recordCount(), 1);
}

TEST_F(ProgramTest, CreateDatabaseIsRefusedWhileAnotherProgramHoldsTheDatabase)
{
    databaseWithOneRow();
    // Firebird's own isql, attached and waiting for its next command
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FIREBIRD"), QStringLiteral(NUMBENCH_FIREBIRD_ROOT));
    isql.setProcessEnvironment(environment);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral(NUMBENCH_FIREBIRD_ROOT "/bin/isql"),
               {QStringLiteral("-user"), QStringLiteral("SYSDBA"), databasePath()});
    ASSERT_TRUE(isql.waitForStarted(10000));
    isql.write("SELECT 'attached' FROM RDB$DATABASE;\n");
    ASSERT_TRUE(waitFor([&] { return isql.readAll().contains("attached"); }, 20000));

    TForm1& form = start();
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "a held database is no missing one";
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains("could not be opened")) << dialogs.errors[0].toStdString();
    EXPECT_FALSE(form.ZQueryInvItems.active());

    // Yes to the overwrite question: the engine refuses, nothing changes
    try {
        form.BitBtnCreateDBClick();
        ADD_FAILURE() << "the database was replaced under another program";
    } catch (const db::DatabaseError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("Nothing was changed.")) << error.what();
    }
    EXPECT_EQ(dialogs.questions.size(), 1);
    stop();
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(10000));
    EXPECT_EQ(scalarOnDatabase("SELECT COUNT(*) FROM INVITEMS WHERE ITEMSNAME = 'keep me'"), "1");
    EXPECT_TRUE(QDir(QString::fromStdString(executableDirectory.path().string()))
                    .entryList({QStringLiteral("TESTOFNUMBERS.FDB.2*")})
                    .isEmpty());
}

TEST_F(ProgramTest, BrokenRuntimeKeepsTheDatabaseAndTheWindowOpen)
{
    databaseWithOneRow();
    const qint64 size = QFileInfo(databasePath()).size();
    // the engine plugin is missing from the program's runtime
    const auto runtime = executableDirectory.path() / "fb464";
    const auto original = std::filesystem::read_symlink(runtime);
    std::filesystem::remove(runtime);
    std::filesystem::create_directories(runtime / "plugins");
    for (const char* part : {"lib", "intl", "tzdata"})
        std::filesystem::copy(original / part, runtime / part, std::filesystem::copy_options::recursive);
    for (const char* file : {"firebird.msg", "firebird.conf", "plugins.conf"})
        std::filesystem::copy_file(original / file, runtime / file);

    startProgram();
    ASSERT_TRUE(programHoldsTheDatabase());
    QThread::msleep(3000);
    EXPECT_EQ(program.state(), QProcess::Running) << "the window stays open with its message";
    EXPECT_EQ(QFileInfo(databasePath()).size(), size);
    signalProgram(SIGTERM);
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(scalarOnDatabase("SELECT COUNT(*) FROM INVITEMS WHERE ITEMSNAME = 'keep me'"), "1");
}

// Each signal closes the window as Close Program does, within 2 s, even
// though the embedded engine has loaded and set up handlers of its own.
class ProgramSignal : public ProgramTest, public ::testing::WithParamInterface<int> { };

TEST_P(ProgramSignal, ClosesTheWindowLikeCloseProgram)
{
    databaseWithOneRow();
    startProgram();
    ASSERT_TRUE(programHoldsTheDatabase());
    QThread::msleep(2000);  // the table is open: the engine is loaded
    ASSERT_EQ(program.state(), QProcess::Running);
    QElapsedTimer clock;
    clock.start();
    signalProgram(GetParam());
    ASSERT_TRUE(program.waitForFinished(2000)) << "still running 2 s after the signal";
    EXPECT_LT(clock.elapsed(), 2000);
    expectEndedBy(GetParam());
    EXPECT_TRUE(QFileInfo::exists(programSession())) << "the session file is written on the way out";
    EXPECT_FALSE(QFileInfo::exists(databasePath() + ".lock"));
    EXPECT_EQ(scalarOnDatabase("SELECT COUNT(*) FROM INVITEMS WHERE ITEMSNAME = 'keep me'"), "1");
}

TEST_P(ProgramSignal, EndsAStartUpQuestionAndLeavesTheFileAlone)
{
    // no database: the start asks whether to move the file aside
    const QByteArray junk("not a database, and kept as it is\n");
    {
        QFile file(databasePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(junk);
    }
    startProgram();
    ASSERT_TRUE(programHoldsTheDatabase());
    QThread::msleep(2000);  // the question is up (or the signal waits for its box)
    ASSERT_EQ(program.state(), QProcess::Running);
    signalProgram(GetParam());
    ASSERT_TRUE(program.waitForFinished(2000)) << "still running 2 s after the signal";
    expectEndedBy(GetParam());
    QFile file(databasePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), junk);
    EXPECT_EQ(QDir(QString::fromStdString(executableDirectory.path().string()))
                  .entryList({QStringLiteral("TESTOFNUMBERS.FDB*")}, QDir::Files),
              QStringList{QStringLiteral("TESTOFNUMBERS.FDB")});
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP), [](const auto& info) {
    return std::string(info.param == SIGTERM ? "Term" : info.param == SIGINT ? "Int" : "Hup");
});

}  // namespace
