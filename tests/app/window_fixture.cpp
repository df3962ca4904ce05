/*
 * Gives each window test a fresh program location and working directory, builds the form with
 * dialogs that answer from queues, and reaches the test database through connections of its own.
 * SetUp links the runtime in and moves the process into the working directory, and TearDown
 * destroys the window before moving back. ScriptedDialogs records each prompt, and start() hands
 * it to the form.
 */
#include "window_fixture.h"

#include "db/connection_settings.h"
#include "db/statement.h"

#include <filesystem>

Dialogs::Answer ScriptedDialogs::askYesNo(QWidget*, const QString& caption, const QString&)
{
    // The caption is recorded before the queue is checked, so an exhausted script still leaves a
    // record of each question.
    questions << caption;
    if (answers.empty())
        return Answer::Yes;
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

int ScriptedDialogs::choose(QWidget*, const QString& question, const QString& details, const QStringList&,
                            int defaultChoice)
{
    questions << question;
    // Each choose call appends to all three lists, so entry i of defaultChoices and of
    // choiceDetails belongs to the i-th choice box.
    defaultChoices << defaultChoice;
    choiceDetails << details;
    if (choices.empty())
        return 0;
    const int choice = choices.front();
    choices.pop_front();
    return choice;
}

// Only the records are emptied; queued answers and choices that were not used still apply after
// clear.
void ScriptedDialogs::clear()
{
    choiceDetails.clear();
    defaultChoices.clear();
    questions.clear();
    messages.clear();
    errors.clear();
}

void WindowTest::SetUp()
{
    const auto runtime = std::filesystem::path(testing_db::testExecutablePath()).parent_path() / "fb464";
    // The runtime directory beside the test binary is linked, under the same name, into the
    // directory that executablePath() points into.
    std::filesystem::create_directory_symlink(runtime, executableDirectory.path() / "fb464");
    previousDirectory_ = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(workingDirectory.path().string()));
}

void WindowTest::TearDown()
{
    // The window is destroyed first, so its destructor still runs with the test's working
    // directory current.
    window.reset();
    QDir::setCurrent(previousDirectory_);
}

QString WindowTest::executablePath() const
{
    return QString::fromStdString((executableDirectory.path() / "numbench").string());
}

QString WindowTest::databasePath() const
{
    return QString::fromStdString((executableDirectory.path() / "TESTOFNUMBERS.FDB").string());
}

TForm1& WindowTest::start()
{
    FormEnvironment environment;
    environment.executablePath = executablePath();
    environment.dialogs = &dialogs;
    window = std::make_unique<TForm1>(environment);
    return *window;
}

void WindowTest::stop()
{
    if (window)
        window->close();
    window.reset();
}

void WindowTest::execOnDatabase(const std::string& sql)
{
    db::Connection connection;
    testing_db::configure(connection, databasePath().toStdString());
    connection.executeImmediate(sql);
}

std::string WindowTest::scalarOnDatabase(const std::string& sql)
{
    db::Connection connection;
    testing_db::configure(connection, databasePath().toStdString());
    connection.connect();
    db::Transaction transaction(connection, db::Transaction::Mode::ReadOnly);
    db::Statement statement(connection, transaction, sql);
    std::vector<std::byte> row(statement.output().size());
    statement.execute(transaction, nullptr, row.data());
    db::ValueCodec codec(connection.client());
    return codec.engineText(statement.output().columns().at(0), row.data());
}
