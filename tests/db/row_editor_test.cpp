// The row editor on its own, between a real table and rows held here: what
// each answer to a conflict leaves in the table, in the rows shown, in the
// cursor and in the event that tells the views. "A" writes through plain SQL
// on a connection of its own, also while "B" (the editor) is asking its user.

#include "engine_fixture.h"

#include "db/database_error.h"
#include "db/row_editor.h"
#include "db/row_writer.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Choice = db::RowEditor::ConflictChoice;
using Conflict = db::RowEditor::RowConflict;
using Kind = db::RowChange::Kind;

// The rows as a cursor shows them: what the editor stores, adds and removes.
class HeldRows : public db::RowSource {
public:
    // The stride is each row's byte length: insertBlank adds a zero-filled row of that size, and
    // store copies exactly that many bytes.
    explicit HeldRows(size_t stride) : stride_(stride) { }
    // This is public so prepare can fill it straight from the query's row buffers; a row's index
    // here is the position the cursor counts.
    std::vector<std::vector<std::byte>> rows;

    size_t count() const override { return rows.size(); }
    std::byte* row(size_t position) override { return rows.at(position).data(); }
    // These stubs leave the held rows as they are: arrange keeps the current row, refresh reports
    // it unchanged with true, and find never matches.
    size_t bytesHeld() const override { return 0; }
    int arrange(const db::RowArrangement&, int current) override { return current; }
    Refreshed refresh(int current) override { return {current, true}; }
    int find(const db::RowTest&, int) override { return -1; }
    void insertBlank(size_t position) override
    {
        // position may equal rows.size(), which appends; the cast gives the signed offset that
        // iterator arithmetic takes.
        rows.insert(rows.begin() + static_cast<long>(position), std::vector<std::byte>(stride_));
    }
    void remove(size_t position) override { rows.erase(rows.begin() + static_cast<long>(position)); }
    // at() throws for a position past the end rather than writing outside the vector.
    void store(size_t position, const std::byte* row) override { rows.at(position).assign(row, row + stride_); }

private:
    size_t stride_;
};

class RowEditorTest : public testing_db::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A's connection to the same database, apart from the fixture's connection that the editor
        // writes through.
        testing_db::configure(other, databasePath);
        openQuery();
        const db::MessageLayout& layout = query.rowLayout();
        stride = layout.size();
        // nameIn and storedName compare by this ITEMSNAME column, read straight out of raw row
        // bytes.
        name = &layout.columns().at(static_cast<size_t>(layout.indexOf("ITEMSNAME")));
    }
    // Rows 1 and 2 in the table and shown, the first current, nothing pending.
    void prepare()
    {
        // UPDATE OR INSERT restores rows 1 and 2 whether the previous case changed or deleted
        // them, since prepare runs once per case.
        exec("UPDATE OR INSERT INTO INVITEMS (INVITEMSID, ITEMSNAME) VALUES (1, 'one')");
        exec("UPDATE OR INSERT INTO INVITEMS (INVITEMSID, ITEMSNAME) VALUES (2, 'two')");
        // The query must show the restored rows before they are copied below.
        query.refresh();
        const db::MessageLayout& layout = query.rowLayout();
        // A fresh holder each case, so rows removed in an earlier case do not carry over.
        held = std::make_unique<HeldRows>(stride);
        for (int row = 0; row < query.recordCount(); ++row) {
            const std::byte* shown = query.rowBuffer(row);
            held->rows.emplace_back(shown, shown + stride);
        }
        // Row 0 is current, and the events of earlier cases are cleared so each case checks only
        // its own.
        cursor.reset(held->count(), 0);
        changes.clear();
        // The writer identifies table rows by the INVITEMSID column and writes through the
        // fixture's connection, not A's.
        editor.attach(*held,
                      std::make_unique<db::RowWriter>(connection, query.sql(), "INVITEMS", layout, stride,
                                                      std::vector<int>{layout.indexOf("INVITEMSID")}),
                      layout, stride, "INVITEMS");
    }
    void TearDown() override
    {
        // The editor is detached before the base teardown, since its writer was built on the
        // fixture's connection.
        editor.detach();
        other.disconnect();
        EngineTest::TearDown();
    }
    std::string nameIn(const std::byte* row) const { return db::ValueCodec::readString(*name, row); }
    std::string storedName()
    {
        // MAX over no rows is NULL, so a deleted row 1 reads as '(none)', the text the cases
        // expect for a row that is gone.
        return scalar("SELECT COALESCE(MAX(ITEMSNAME), '(none)') FROM INVITEMS WHERE INVITEMSID = 1");
    }

    db::Connection other;
    size_t stride = 0;
    const db::ColumnInfo* name = nullptr;
    std::unique_ptr<HeldRows> held;
    db::RowCursor cursor;
    // With no fields, the test types into the editor's buffer directly and marks the column
    // itself.
    std::vector<std::unique_ptr<db::Field>> noFields;
    std::vector<db::RowChange> changes;  // of each DataSetChanged, in turn
    // Only DataSetChanged is recorded, so changes holds exactly what the views would be told about
    // the rows.
    db::RowEditor editor{query, noFields, cursor,
                         [this](db::DataEvent event, const db::Field*, const db::RowChange& rows) {
                             if (event == db::DataEvent::DataSetChanged)
                                 changes.push_back(rows);
                         }};
};

TEST_F(RowEditorTest, EachAnswerToAConflictLeavesTheTableTheRowsAndTheCursorAgreeing)
{
    // What A writes before B's write reaches the table; then each of B's
    // answers, after which A may write once more before B tries again.
    struct Answer {
        Choice choice;
        const char* otherWritesMeanwhile;  // nullptr: nothing
    };
    const char* const changeByA = "UPDATE INVITEMS SET ITEMSNAME = 'A1' WHERE INVITEMSID = 1";
    const char* const deleteByA = "DELETE FROM INVITEMS WHERE INVITEMSID = 1";
    const struct {
        const char* name;
        Conflict::Write write;
        const char* otherWritesFirst;
        std::vector<Answer> answers;
        bool kept;  // EditKept thrown, the typed row still pending
        const char* storedAfter;  // row 1's name in the table
        size_t rowsShown;
        const char* firstShown;  // the name of the first row shown after
        std::optional<db::RowChange> change;  // what the last event said of the rows
    } cases[] = {
        {"overwrite, asked again after A's second write",
         Conflict::Write::Update,
         changeByA,
         {{Choice::Overwrite, "UPDATE INVITEMS SET ITEMSNAME = 'A2' WHERE INVITEMSID = 1"},
          {Choice::Overwrite, nullptr}},
         false,
         "B",
         2,
         "B",
         db::RowChange{Kind::Changed, 0}},
        {"overwrite a row that is gone",
         Conflict::Write::Update,
         deleteByA,
         {{Choice::Overwrite, nullptr}},
         true,
         "(none)",
         2,
         "one",
         std::nullopt},
        {"keep editing",
         Conflict::Write::Update,
         changeByA,
         {{Choice::KeepEditing, nullptr}},
         true,
         "A1",
         2,
         "one",
         std::nullopt},
        {"reload",
         Conflict::Write::Update,
         changeByA,
         {{Choice::Reload, nullptr}},
         false,
         "A1",
         2,
         "A1",
         db::RowChange{Kind::Changed, 0}},
        {"reload a row that is gone",
         Conflict::Write::Update,
         deleteByA,
         {{Choice::Reload, nullptr}},
         false,
         "(none)",
         1,
         "two",
         db::RowChange{Kind::Removed, 0}},
        {"delete anyway, asked again after A's second write",
         Conflict::Write::Delete,
         changeByA,
         {{Choice::Overwrite, "UPDATE INVITEMS SET ITEMSNAME = 'A2' WHERE INVITEMSID = 1"},
          {Choice::Overwrite, nullptr}},
         false,
         "(none)",
         1,
         "two",
         db::RowChange{Kind::Removed, 0}},
        {"delete, then reload",
         Conflict::Write::Delete,
         changeByA,
         {{Choice::Reload, nullptr}},
         false,
         "A1",
         2,
         "A1",
         db::RowChange{Kind::Changed, 0}},
        {"delete a row already gone",
         Conflict::Write::Delete,
         deleteByA,
         {{Choice::Overwrite, nullptr}},
         false,
         "(none)",
         1,
         "two",
         db::RowChange{Kind::Removed, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        std::vector<Conflict> conflicts;
        // Conflicts are answered in the case's order; one more than listed gets KeepEditing, and
        // the count check after the write reports it.
        editor.setConflictResolver([&](const Conflict& conflict) {
            conflicts.push_back(conflict);
            if (conflicts.size() > c.answers.size())
                return Choice::KeepEditing;
            const Answer& answer = c.answers[conflicts.size() - 1];
            // A writes while B is still being asked, so B's next try meets a fresh conflict: in
            // the first case A writes 'A2' during the first answer, and the second conflict shows
            // 'A2'.
            if (answer.otherWritesMeanwhile)
                other.executeImmediate(answer.otherWritesMeanwhile);
            return answer.choice;
        });

        // A delete case only calls deleteCurrent; otherwise B types 'B' into row 1's name and
        // posts.
        const auto write = [&] {
            if (c.write == Conflict::Write::Delete) {
                editor.deleteCurrent();
                return;
            }
            editor.edit();
            db::ValueCodec::writeString(*name, editor.buffer(), "B");
            editor.markChanged(query.rowLayout().indexOf("ITEMSNAME"));
            editor.post();
        };
        // A writes before B does, so B's post or delete meets a stored row that no longer matches
        // what it holds.
        other.executeImmediate(c.otherWritesFirst);
        // For 'keep editing', and for overwriting a row A deleted, the write throws EditKept and
        // B's typed row stays pending.
        if (c.kept)
            EXPECT_THROW(write(), db::EditKept);
        else
            write();

        // This is an ASSERT because the checks below read from conflicts and would mislead if the
        // count were wrong.
        ASSERT_EQ(conflicts.size(), c.answers.size()) << "each write in between is asked about";
        for (const Conflict& conflict : conflicts)
            EXPECT_EQ(conflict.write, c.write);
        if (c.answers.size() > 1)
            EXPECT_EQ(nameIn(conflicts.back().stored.data()), "A2") << "the second conflict shows A's second write";
        EXPECT_EQ(editor.pending() != nullptr, c.kept);
        if (c.kept)
            EXPECT_EQ(nameIn(editor.pending()->buffer.data()), "B") << "what B typed is kept";
        EXPECT_EQ(storedName(), c.storedAfter);
        ASSERT_EQ(held->count(), c.rowsShown);
        EXPECT_EQ(cursor.shown(), c.rowsShown);
        // Every case leaves row 0 current: either row 1 is still there, or it was removed and row
        // 2 moved into its place.
        EXPECT_EQ(cursor.row(), 0);
        EXPECT_EQ(nameIn(held->row(0)), c.firstShown);
        // An expected change is compared with the last event; e.g. 'reload a row that is gone'
        // expects Removed at row 0.
        if (c.change) {
            ASSERT_FALSE(changes.empty());
            EXPECT_EQ(changes.back().kind, c.change->kind);
            EXPECT_EQ(changes.back().row, c.change->row);
        } else {
            // 'Keep editing' and overwriting a row that is gone leave the shown rows untouched, so
            // no event at all may be sent.
            EXPECT_TRUE(changes.empty()) << "nothing changed in the rows shown";
        }
    }
}

}  // namespace
