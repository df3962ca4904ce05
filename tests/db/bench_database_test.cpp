// The bench database's life cycle without a window: its questions answered
// from a table, a closing signal arriving while a box is up among the
// answers. A question ended by a signal was answered by nobody, so nothing
// may be moved, created, replaced or opened for it; the window's tests
// always answer, so only here is that path taken.
#include "engine_fixture.h"

#include "db/bench_database.h"
#include "db/database_error.h"
#include "db/database_file.h"
#include "db/invitems_fields.h"
#include "db/query.h"
#include "db/script_processor.h"
#include "db/sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Unfinished: what a creation cut short leaves beside the database;
// HalfMade: a database file with only its first pages written, as one made
// in place and cut short leaves it
enum class Before { Nothing, NotADatabase, NoTrigger, NoTable, WithRow, Unfinished, HalfMade };
// Chooses whether the test calls open or create on the bench.
enum class Action { Open, Create };
// Each scripted reply is used up by one question; the two signal replies also raise the closing
// flag that the bench reads through its closing callback.
enum class Reply {
    Yes,
    No,
    SignalDuringBox,  // the box ends without an answer, the holder is closing
    SignalAfterYes,  // Yes was pressed as the signal came
};
// Closed: returned normally and left the query closed, which only a Create
// Database declined where no database is wants
enum class After { Shown, ShownReadOnly, Declined, Failed, Closed };

// One row of the table: the state prepared beforehand, the call made, the replies to its questions
// in order, the messages expected, and what must be seen afterwards. movedAside counts the files
// later found beside the database under a moved-aside name.
struct Case {
    const char* name;
    Before before;
    Action action;
    std::vector<Reply> replies;
    std::vector<std::string> messages;  // how each message begins
    After after;
    int movedAside;
    bool untouched;  // what was there before is there as it was
    // When true, the scripts callback splits the trigger so that creating the database fails
    // partway; only the last case sets it.
    bool brokenTrigger = false;
};

// Lets gtest print a failing parameter by its case name.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Expected message beginnings; messages are compared with starts_with, so only the start has to
// match.
constexpr const char* Created = "Database\r";
constexpr const char* Aborted = "Database create aborted!";
// Written as a fake database or unfinished file, then compared byte for byte to show the file was
// left alone or moved aside intact.
constexpr const char* NotADatabaseText = "no database at all";

class BenchDatabaseTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        // Links the fb464 directory found beside the test executable into the temporary directory,
        // next to the path handed to the bench as its executable.
        fs::create_directory_symlink(fs::path(testing_db::testExecutablePath()).parent_path() / "fb464",
                                     directory.path() / "fb464");
        fields = db::setUpInvItemsQuery(query, sequence, connection);
        processor.setConnection(&connection);
    }

    // Builds the callbacks that stand in for the window. ask records each question and takes the
    // next scripted reply, giving Yes once the replies run out, so the test can match the number
    // of questions against the number of replies.
    db::BenchDatabase::Callbacks answers()
    {
        db::BenchDatabase::Callbacks callbacks;
        callbacks.ask = [this](const std::string& question, const std::string&) {
            questions.push_back(question);
            const Reply reply = replies.empty() ? Reply::Yes : replies.front();
            if (!replies.empty())
                replies.pop_front();
            // closing is set again on every question, so a plain reply after a signal clears it. A
            // SignalDuringBox reply falls through to Answer::Other, which is neither yes nor no.
            closing = reply == Reply::SignalDuringBox || reply == Reply::SignalAfterYes;
            switch (reply) {
            case Reply::Yes:
            case Reply::SignalAfterYes: return db::BenchDatabase::Answer::Yes;
            case Reply::No: return db::BenchDatabase::Answer::No;
            case Reply::SignalDuringBox: break;
            }
            return db::BenchDatabase::Answer::Other;
        };
        callbacks.tell = [this](const std::string& message) { messages.push_back(message); };
        callbacks.closing = [this] { return closing; };
        callbacks.claim = [](const std::string&) {};
        callbacks.scripts = [this] {
            db::CreationScripts scripts = testing_db::defaultScripts();
            if (brokenTrigger)
                scripts.trigger.insert(scripts.trigger.begin() + 8, "");  // cuts the trigger's body in two
            return scripts;
        };
        // Adds one when work begins and subtracts one when it ends, so a depth of zero afterwards
        // shows that every busy stretch was closed.
        callbacks.busy = [this](bool busy) { busyDepth += busy ? 1 : -1; };
        return callbacks;
    }

    // The test asserts that the bench's location() equals this path, the database file in the same
    // directory as the executable path.
    std::string databasePath() const { return (directory.path() / "TESTOFNUMBERS.FDB").string(); }
    std::string executablePath() const { return (directory.path() / "numbench").string(); }

    std::string unfinishedPath() const { return db::unfinishedPath(databasePath()); }

    // Builds the starting state named by before. Cases that open the bench to make a real database
    // clear questions and messages afterwards, so only the action's own are counted.
    void prepare(db::BenchDatabase& bench, Before before)
    {
        if (before == Before::NotADatabase) {
            std::ofstream(databasePath(), std::ios::binary) << NotADatabaseText;
            return;
        }
        if (before == Before::Unfinished) {
            std::ofstream(unfinishedPath(), std::ios::binary) << NotADatabaseText;
            return;
        }
        // HalfMade: creates a full database, closes it, then zeros everything past the first
        // HalfMadeLength bytes while keeping the file's length.
        if (before == Before::HalfMade) {
            bench.open();
            query.close();
            connection.disconnect();
            // its length already taken, as the engine does first
            halfMade = contentOf(databasePath());
            ASSERT_GT(halfMade.size(), HalfMadeLength);
            // HalfMadeLength is 3 * 8192 = 24576 bytes; each byte after that becomes '\0'.
            std::fill(halfMade.begin() + HalfMadeLength, halfMade.end(), '\0');
            std::ofstream(databasePath(), std::ios::binary | std::ios::trunc) << halfMade;
            questions.clear();
            messages.clear();
            return;
        }
        if (before == Before::Nothing)
            return;
        bench.open();  // creates it, without a question
        if (before == Before::WithRow) {
            query.append();
            fields.ITEMSNAME->setText("old row");
            query.post();
        } else {
            query.close();
            connection.executeImmediate(before == Before::NoTrigger ? "DROP TRIGGER TRIGINVITEMSID"
                                                                    : "DROP TABLE INVITEMS");
            connection.disconnect();
        }
        questions.clear();
        messages.clear();
    }

    static std::string contentOf(const fs::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        // A file that cannot be opened yields an empty string, which never equals the texts it is
        // compared with.
        return file ? content.str() : std::string();
    }

    // Reports whether the prepared state survived, each kind by its own evidence: the same bytes,
    // a schema still incomplete, or the query still open with its one row. Nothing never counts as
    // untouched, since nothing was there.
    bool untouched(Before before)
    {
        switch (before) {
        case Before::Nothing: return false;
        case Before::NotADatabase: return contentOf(databasePath()) == NotADatabaseText;
        case Before::Unfinished: return contentOf(unfinishedPath()) == NotADatabaseText;
        case Before::HalfMade: return contentOf(databasePath()) == halfMade;
        case Before::NoTrigger:
        case Before::NoTable:
            // A dropped trigger or table still missing means nothing was recreated over it.
            return !db::checkSchema(connection, query, {"INVITEMS", "GEN_INVITEMSID", true}).complete();
        case Before::WithRow: return query.active() && query.recordCount() == 1;
        }
        return false;
    }

    // The files moved aside, each checked to hold what the file it was
    // held when it was moved.
    int movedAside(Before before) const
    {
        int moved = 0;
        for (const auto& entry : fs::directory_iterator(directory.path())) {
            const std::string name = entry.path().filename().string();
            // Only the Unfinished case may leave a moved unfinished file, and it must hold the
            // text written in prepare.
            if (name.starts_with("TESTOFNUMBERS.FDB.unfinished.2")) {
                ++moved;
                EXPECT_EQ(before, Before::Unfinished) << name;
                EXPECT_EQ(contentOf(entry.path()), NotADatabaseText) << name;
            } else if (name.starts_with("TESTOFNUMBERS.FDB.2")) {
                ++moved;
                // Files moved aside in the other cases are counted without their content being
                // checked.
                if (before == Before::NotADatabase) {
                    EXPECT_EQ(contentOf(entry.path()), NotADatabaseText) << name;
                } else if (before == Before::HalfMade) {
                    EXPECT_EQ(contentOf(entry.path()), halfMade) << name;
                }
            }
        }
        return moved;
    }

    testing_db::TemporaryDirectory directory;
    db::Connection connection;
    db::Sequence sequence;
    db::Query query{"ZQueryInvItems"};
    db::InvItemsFields fields{};
    db::ScriptProcessor processor;

    // the pages a new database's making wrote before it was cut short: the
    // header, the page and transaction inventories; the rest zeros
    static constexpr size_t HalfMadeLength = 3 * 8192;
    std::string halfMade;
    // Consumed front first by ask; filled from the case only after prepare.
    std::deque<Reply> replies;
    bool closing = false;
    bool brokenTrigger = false;
    int busyDepth = 0;
    std::vector<std::string> questions, messages;
};

TEST_P(BenchDatabaseTest, AnswersDecideWhatHappensAndNobodysAnswerChangesNothing)
{
    const Case& c = GetParam();
    db::BenchDatabase bench(connection, query, processor, {"INVITEMS", "GEN_INVITEMSID", true}, executablePath(),
                            answers());
    ASSERT_EQ(bench.location(), databasePath());
    // prepare runs before replies are loaded, so any question raised while preparing gets the
    // default Yes.
    prepare(bench, c.before);
    replies.assign(c.replies.begin(), c.replies.end());
    brokenTrigger = c.brokenTrigger;

    // Starts as Closed: a call that returns normally but leaves the query inactive keeps this
    // outcome.
    After after = After::Closed;
    try {
        c.action == Action::Open ? bench.open() : bench.create();
        if (query.active())
            after = query.readOnly() ? After::ShownReadOnly : After::Shown;
    } catch (const db::OpenDeclined&) {
        after = After::Declined;
    } catch (const db::DatabaseError&) {
        after = After::Failed;
    }

    EXPECT_EQ(after, c.after);
    // Each scripted reply must have been used by exactly one question, and no question may be
    // asked without one.
    EXPECT_EQ(questions.size(), c.replies.size()) << "one question for each scripted reply";
    // ASSERT so the loop below never indexes past c.messages; on failure the first message
    // received is printed.
    ASSERT_EQ(messages.size(), c.messages.size()) << (messages.empty() ? "" : messages.front());
    for (size_t i = 0; i < messages.size(); ++i)
        EXPECT_TRUE(messages[i].starts_with(c.messages[i])) << messages[i];
    EXPECT_EQ(movedAside(c.before), c.movedAside);
    EXPECT_EQ(untouched(c.before), c.untouched);
    // a creation that ends, however, leaves no unfinished file
    if (!(c.before == Before::Unfinished && c.untouched)) {
        EXPECT_FALSE(fs::exists(unfinishedPath()));
    }
    EXPECT_EQ(busyDepth, 0) << "the busy stretch ends however the work ends";
}

using R = Reply;
// The lambda at the end makes each case name its test's name. Every case with a signal reply
// expects no message, nothing moved aside and the old state untouched. The last case answers Yes
// to replacing a database that has a row, then fails on the broken trigger, so it ends as Failed
// and that row is not kept.
INSTANTIATE_TEST_SUITE_P(
    LifeCycle, BenchDatabaseTest,
    ::testing::Values(
        Case{
            "NothingThereIsCreatedWithoutAsking", Before::Nothing, Action::Open, {}, {Created}, After::Shown, 0, false},
        Case{"UnreadableYes", Before::NotADatabase, Action::Open, {R::Yes}, {Created}, After::Shown, 1, false},
        Case{"UnreadableNo", Before::NotADatabase, Action::Open, {R::No}, {Aborted}, After::Declined, 0, true},
        Case{"UnreadableSignalDuringBox",
             Before::NotADatabase,
             Action::Open,
             {R::SignalDuringBox},
             {},
             After::Declined,
             0,
             true},
        Case{"UnreadableSignalAfterYes",
             Before::NotADatabase,
             Action::Open,
             {R::SignalAfterYes},
             {},
             After::Declined,
             0,
             true},
        Case{"NoTriggerNoShowsTheRowsReadOnly",
             Before::NoTrigger,
             Action::Open,
             {R::No},
             {Aborted},
             After::ShownReadOnly,
             0,
             true},
        Case{"NoTriggerYes", Before::NoTrigger, Action::Open, {R::Yes}, {Created}, After::Shown, 1, false},
        Case{"NoTriggerSignalDuringBox",
             Before::NoTrigger,
             Action::Open,
             {R::SignalDuringBox},
             {},
             After::Declined,
             0,
             true},
        Case{"NoTriggerSignalAfterYes",
             Before::NoTrigger,
             Action::Open,
             {R::SignalAfterYes},
             {},
             After::Declined,
             0,
             true},
        Case{"NoTableNo", Before::NoTable, Action::Open, {R::No}, {Aborted}, After::Declined, 0, true},
        Case{"ReplaceYes", Before::WithRow, Action::Create, {R::Yes}, {Created}, After::Shown, 0, false},
        Case{"ReplaceNo", Before::WithRow, Action::Create, {R::No}, {Aborted}, After::Shown, 0, true},
        Case{
            "ReplaceSignalDuringBox", Before::WithRow, Action::Create, {R::SignalDuringBox}, {}, After::Shown, 0, true},
        Case{"ReplaceSignalAfterYes", Before::WithRow, Action::Create, {R::SignalAfterYes}, {}, After::Shown, 0, true},
        Case{"UnfinishedYesIsMovedAsideAndTheDatabaseCreated",
             Before::Unfinished,
             Action::Open,
             {R::Yes},
             {Created},
             After::Shown,
             1,
             false},
        Case{"UnfinishedNo", Before::Unfinished, Action::Open, {R::No}, {Aborted}, After::Declined, 0, true},
        Case{"UnfinishedSignalDuringBox",
             Before::Unfinished,
             Action::Open,
             {R::SignalDuringBox},
             {},
             After::Declined,
             0,
             true},
        Case{"UnfinishedFoundByCreateDatabase",
             Before::Unfinished,
             Action::Create,
             {R::Yes},
             {Created},
             After::Shown,
             1,
             false},
        Case{"UnfinishedNoToCreateDatabase",
             Before::Unfinished,
             Action::Create,
             {R::No},
             {Aborted},
             After::Closed,
             0,
             true},
        Case{"HalfMadeYes", Before::HalfMade, Action::Open, {R::Yes}, {Created}, After::Shown, 1, false},
        Case{"HalfMadeNo", Before::HalfMade, Action::Open, {R::No}, {Aborted}, After::Declined, 0, true},
        // Yes to replacing it: it cannot be dropped, so it is moved aside
        Case{"HalfMadeReplaced", Before::HalfMade, Action::Create, {R::Yes}, {Created}, After::Shown, 1, false},
        Case{"ReplaceWithABrokenTriggerScript",
             Before::WithRow,
             Action::Create,
             {R::Yes},
             {},
             After::Failed,
             0,
             false,
             true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
