#pragma once
// Each window test gets its own executable location (with the Firebird
// runtime linked into it), its own working directory, and dialogs that
// answer from a script and remember what was shown.

#include "dialogs.h"
#include "engine_fixture.h"
#include "form1.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include <deque>
#include <memory>

class ScriptedDialogs : public Dialogs {
public:
    std::deque<Answer> answers;  // Yes when it runs out
    std::deque<int> choices;  // the first choice when it runs out
    QStringList questions, messages, errors;
    QStringList choiceDetails;  // the details of each choice box, in turn

    Answer askYesNo(QWidget*, const QString& caption, const QString&) override;
    int choose(QWidget*, const QString& question, const QString& details, const QStringList& choices,
               int defaultChoice) override;
    QList<int> defaultChoices;  // the default of each choice box, in turn
    void showMessage(QWidget*, const QString& message) override { messages << message; }
    void showError(QWidget*, const QString& message) override { errors << message; }
    void clear();
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the window as the program does at start.
    TForm1& start();
    // Closes the window (saving the session) and destroys it.
    void stop();
    QString databasePath() const;
    QString executablePath() const;
    // Runs one statement on the database file, outside the window.
    void execOnDatabase(const std::string& sql);
    std::string scalarOnDatabase(const std::string& sql);

    testing_db::TemporaryDirectory executableDirectory;
    testing_db::TemporaryDirectory workingDirectory;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> window;

private:
    QString previousDirectory_;
};
