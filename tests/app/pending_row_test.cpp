// A row typed but not written is never given up without a word: not when the
// window closes, not when a closing signal arrives, not when another user
// wrote the same row meanwhile.

#include "window_fixture.h"

#include "widgets/db_curr_edit.h"
#include "widgets/db_navigator.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

class PendingRowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        start();
        // One posted row at 100.5, whose key the tests use to read it back from the database.
        window->ZQueryInvItems.append();
        window->ZQueryInvItemsITEMNUMERIC4->setText("100.5");
        window->ZQueryInvItems.post();
        id_ = std::to_string(window->ZQueryInvItemsINVITEMSID->asInt64());
        // Drops any messages from start-up, so each test sees only its own.
        dialogs.clear();
    }
    // Reads the stored value as text; a NUMERIC4 value comes back with four places, such as
    // "100.5000".
    std::string stored() { return scalarOnDatabase("SELECT ITEMNUMERIC4 FROM INVITEMS WHERE INVITEMSID = " + id_); }
    void typeIntoTheRow()
    {
        // Puts a new value into the field without posting it, so the row is pending.
        window->ZQueryInvItems.edit();
        window->ZQueryInvItemsITEMNUMERIC4->setText("222.75");
    }

    // What a closing signal does, short of ending the test program: the
    // application's exit is taken back by a main loop run and left at once,
    // or every later event loop (a script run's among them) would end
    // before it began.
    void closeOnSignal(int signal)
    {
        window->closeOnSignal(signal);
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    // The row's INVITEMSID as text, for SQL and for the expected messages.
    std::string id_;
};

TEST_F(PendingRowTest, CloseWithARowInEditAsksSaveDiscardOrGoBack)
{
    // Choices are box indexes: 0 save, 1 discard, 2 go back, -1 the box closed without a choice.
    // Only save and discard let the window close.
    const struct {
        const char* name;
        int choice;
        bool closes;
        const char* storedAfter;
    } cases[] = {
        {"save", 0, true, "222.7500"},
        {"discard", 1, true, "100.5000"},
        {"go back", 2, false, "100.5000"},
        {"box closed", -1, false, "100.5000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The save case writes 222.75, so each round first puts the stored value back.
        execOnDatabase("UPDATE INVITEMS SET ITEMNUMERIC4 = 100.5 WHERE INVITEMSID = " + id_);
        // A case that closed the window reset it, so the next one starts a new window.
        if (!window)
            start();
        // The query re-reads the restored value, so the edit starts from 100.5 and not from a
        // stale copy.
        window->ZQueryInvItems.refresh();
        window->show();
        dialogs.clear();
        typeIntoTheRow();
        dialogs.choices = {c.choice};
        EXPECT_EQ(window->close(), c.closes);
        // Exactly one question, naming the row by its key; its details name the typed column.
        ASSERT_EQ(dialogs.questions.size(), 1);
        EXPECT_TRUE(dialogs.questions[0].contains("INVITEMSID " + QString::fromStdString(id_)))
            << dialogs.questions[0].toStdString();
        EXPECT_TRUE(dialogs.choiceDetails[0].contains("ITEMNUMERIC4"));
        EXPECT_EQ(stored(), c.storedAfter);
        if (c.closes) {
            window.reset();
        } else {
            // After go back or a closed box, the window is still open and the typed value still
            // waits, unposted.
            EXPECT_EQ(window->ZQueryInvItems.state(), db::DataSetState::Edit) << "the typed value waits";
            EXPECT_EQ(std::get<numeric::Decimal>(window->ZQueryInvItemsITEMNUMERIC4->value()).toString(), "222.7500");
            // Cancels so the next round starts from a browsing query.
            window->ZQueryInvItems.cancel();
        }
    }
}

TEST_F(PendingRowTest, ASignalDiscardsTheRowWithOneLineOnStderr)
{
    typeIntoTheRow();
    testing::internal::CaptureStderr();
    closeOnSignal(SIGTERM);
    const std::string said = testing::internal::GetCapturedStderr();
    // A signal asks nothing: the row is discarded and reported on stderr instead.
    EXPECT_TRUE(dialogs.questions.isEmpty()) << "nobody is there to answer";
    EXPECT_NE(said.find("SIGTERM: discarded the row with INVITEMSID " + id_ + " of INVITEMS"), std::string::npos)
        << said;
    EXPECT_NE(said.find("(typed: ITEMNUMERIC4)"), std::string::npos) << said;
    // The report is a single line, carrying both the key and the typed columns.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(stored(), "100.5000");
}

TEST_F(PendingRowTest, ASignalNamesTypingNotYetWrittenToItsField)
{
    // typed into the currency edit, which keeps the focus: nothing has
    // reached the field yet
    window->show();
    window->RxDBCurrEditNumeric4->setFocus();
    QTest::keyClicks(window->RxDBCurrEditNumeric4, "9");
    // The typed digit sits in the editor only, so the query is not modified. Yet the signal's line
    // still names the column.
    ASSERT_FALSE(window->ZQueryInvItems.modified());
    testing::internal::CaptureStderr();
    closeOnSignal(SIGHUP);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("SIGHUP: discarded the row with INVITEMSID " + id_), std::string::npos) << said;
    EXPECT_NE(said.find("(typed: ITEMNUMERIC4)"), std::string::npos) << said;
    EXPECT_EQ(stored(), "100.5000");
}

TEST_F(PendingRowTest, AnotherUsersWriteMeanwhileIsShownAndTheChoiceIsTheUsers)
{
    const struct {
        const char* name;
        int choice;
        const char* storedAfter;
    } cases[] = {
        {"overwrite", 0, "222.7500"},
        {"reload", 1, "111.2500"},
        {"go back", 2, "111.2500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round restores 100.5 and refreshes, so the query's copy matches the database before
        // typing.
        execOnDatabase("UPDATE INVITEMS SET ITEMNUMERIC4 = 100.5 WHERE INVITEMSID = " + id_);
        window->ZQueryInvItems.refresh();
        dialogs.clear();
        typeIntoTheRow();
        // A write behind the window's back, after the typing, which the post then meets.
        execOnDatabase("UPDATE INVITEMS SET ITEMNUMERIC4 = 111.25 WHERE INVITEMSID = " + id_);
        dialogs.choices = {c.choice};
        // Posting through the navigator runs into the other write and asks one question. It shows
        // the stored 111.25 next to the typed 222.75.
        window->DBNavigator1->press(widgets::DBNavigator::Button::Post);
        ASSERT_EQ(dialogs.questions.size(), 1);
        EXPECT_TRUE(dialogs.questions[0].contains("changed by another user")) << dialogs.questions[0].toStdString();
        EXPECT_TRUE(dialogs.choiceDetails[0].contains("ITEMNUMERIC4: 111.25"))
            << dialogs.choiceDetails[0].toStdString();
        EXPECT_TRUE(dialogs.choiceDetails[0].contains("(yours: 222.75)")) << dialogs.choiceDetails[0].toStdString();
        // Default choice 2: pressing Return goes back to the edit rather than overwriting.
        EXPECT_EQ(dialogs.defaultChoices.value(0), 2) << "Return goes back to the edit";
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
        // Overwrite stores the typed 222.75; reload and go back leave the other user's 111.25.
        EXPECT_EQ(stored(), c.storedAfter);
        // Ends whatever edit remains, so each round starts from Browse.
        window->ZQueryInvItems.cancel();
    }
}

}  // namespace
