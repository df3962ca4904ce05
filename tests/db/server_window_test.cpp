// The window with NUMBENCH_SERVER set: its database lives on the test
// server (scripts/with-test-server.sh), found by attaching and deleted by
// dropping, never by a file call beside the executable.
#include "window_fixture.h"

#include "db/connection_settings.h"
#include "db/database_error.h"
#include "db/statement.h"
#include "db/value_codec.h"

#include <QFileInfo>

#include <cstdlib>

namespace {

// Skips without a test server; otherwise gives each test its own database on that server, names it
// through the server variable for the window to read, and drops it when the test ends.
class ServerWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        // Empty when no server is configured; TearDown checks it too, because gtest still calls
        // TearDown after SetUp skips.
        server_ = testing_db::testServer();
        if (!server_)
            GTEST_SKIP() << "no test server (NUMBENCH_TEST_SERVER)";
        WindowTest::SetUp();
        // Takes the server's location and only extends its path with a database name of its own.
        location_ = *server_;
        // named after the executable's temporary directory, which no other test shares
        location_.path += "/" + executableDirectory.path().filename().string() + ".FDB";
        // The last argument overwrites any value already set, so a window started later in the
        // test sees this location.
        setenv(std::string(db::ServerVariable).c_str(), location_.text().c_str(), 1);
    }

    void TearDown() override
    {
        if (!server_)
            return;
        // The window is stopped before the variable is cleared and the database is dropped.
        stop();
        unsetenv(std::string(db::ServerVariable).c_str());
        try {
            // The drop goes through a fresh connection of its own, configured for this test's
            // database path.
            db::Connection connection;
            testing_db::configure(connection, location_.path);
            connection.dropDatabase();
        } catch (const db::DatabaseError&) {
            // a test that never got as far as creating it
        }
        WindowTest::TearDown();
    }

    QString serverText() const { return QString::fromStdString(location_.text()); }

    // One value read on the server database, outside the window.
    std::string scalarOnServer(const std::string& sql)
    {
        // A connection of its own with a read-only transaction, so the read does not go through
        // the window's connection.
        db::Connection connection;
        testing_db::configure(connection, location_.path);
        connection.connect();
        db::Transaction transaction(connection, db::Transaction::Mode::ReadOnly);
        db::Statement statement(connection, transaction, sql);
        // The buffer is sized to the statement's output row; only column 0 is decoded, as engine
        // text, so COUNT(*) comes back as "1".
        std::vector<std::byte> row(statement.output().size());
        statement.execute(transaction, nullptr, row.data());
        return db::ValueCodec(connection.client()).engineText(statement.output().columns().at(0), row.data());
    }

    void addRow()
    {
        // Writes one row into INVITEMS through the window's query.
        window->ZQueryInvItems.append();
        window->ZQueryInvItemsITEMSNAME->setText("on server");
        window->ZQueryInvItems.post();
    }

    std::optional<db::ServerLocation> server_;
    db::ServerLocation location_;
};

TEST_F(ServerWindowTest, FirstStartCreatesTheDatabaseOnTheServerWithoutAsking)
{
    TForm1& form = start();
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "nothing could be attached, so nothing to overwrite";
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    // The message parts are separated by carriage returns.
    EXPECT_EQ(dialogs.messages, QStringList{"Database\r" + serverText() + "\ris created!"});
    EXPECT_TRUE(form.ZQueryInvItems.active());
    EXPECT_EQ(form.ZConnectionMain.hostName(), server_->host);
    EXPECT_EQ(form.ZConnectionMain.user(), db::serverUser());
    EXPECT_FALSE(QFileInfo::exists(databasePath())) << "no file beside the executable";
    // The generator value of 10000 is the one the default table script sets, so it shows that
    // script ran on the server.
    EXPECT_EQ(scalarOnServer("SELECT GEN_ID(GEN_INVITEMSID, 0) FROM RDB$DATABASE"), "10000");
}

TEST_F(ServerWindowTest, ExistingDatabaseIsAskedAboutThenDroppedAndRebuilt)
{
    start();
    addRow();
    // Cleared so only the dialogs raised by the click below are counted.
    dialogs.clear();
    window->BitBtnCreateDBClick();
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions[0].startsWith("Do you wish overwrite existing Database:\r" + serverText() + "?"));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(dialogs.messages, QStringList{"Database\r" + serverText() + "\ris created!"});
    EXPECT_TRUE(window->ZQueryInvItems.active());
    EXPECT_TRUE(window->ZQueryInvItems.isEmpty()) << "the old row went with the dropped database";
    EXPECT_FALSE(QFileInfo::exists(databasePath()));
}

TEST_F(ServerWindowTest, WhileClosedTheDatabaseIsFoundByAttachingAndNoKeepsIt)
{
    start();
    addRow();
    // With the window disconnected, the existence check has to find the database by attaching to
    // it.
    window->ZConnectionMain.disconnect();
    dialogs.clear();
    dialogs.answers = {Dialogs::Answer::No};
    window->BitBtnCreateDBClick();
    EXPECT_EQ(dialogs.questions.size(), 1) << "an attachable database counts as existing";
    EXPECT_EQ(dialogs.messages, QStringList{"Database create aborted!"});
    // The row added before the click is still there after answering No.
    EXPECT_EQ(scalarOnServer("SELECT COUNT(*) FROM INVITEMS"), "1");
}

TEST_F(ServerWindowTest, WrongPasswordIsReportedWithoutThePassword)
{
    const std::string wrong = db::databasePassword() + "-not-it";
    const std::string right = db::databasePassword();
    // The wrong password is set only for start and put back right after, so the rest of the test
    // runs with the right one.
    setenv("ISC_PASSWORD", wrong.c_str(), 1);
    start();
    setenv("ISC_PASSWORD", right.c_str(), 1);
    ASSERT_FALSE(dialogs.errors.isEmpty()) << "the server let a wrong password in";
    // Every text shown to the user is checked, not just the error dialogs.
    for (const QString& shown : dialogs.errors + dialogs.messages + dialogs.questions)
        EXPECT_FALSE(shown.contains(QString::fromStdString(wrong))) << shown.toStdString();
    EXPECT_FALSE(window->ZQueryInvItems.active());
}

// Needs no server: a malformed setting is refused before anything connects.
TEST_F(WindowTest, MalformedServerSettingIsShownAndNothingIsCreated)
{
    // A server setting whose port part is malformed; the plain WindowTest fixture runs this
    // without a server.
    setenv(std::string(db::ServerVariable).c_str(), "dbhost/gds_db:/x.fdb", 1);
    start();
    unsetenv(std::string(db::ServerVariable).c_str());
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].startsWith("NUMBENCH_SERVER=\"dbhost/gds_db:/x.fdb\": the port"))
        << dialogs.errors[0].toStdString();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    // A refused setting must not lead to creating the embedded database file instead.
    EXPECT_FALSE(QFileInfo::exists(databasePath())) << "no fallback to the embedded file";
}

}  // namespace
