/*
 * Phrases the questions asked about a db::Query row that is in edit or that ran into another
 * user's write, and turns the button picked in the Dialogs box into the query's choice types.
 * Column names come from the query's changed fields. Conflict details compare the table's stored
 * buffer with the query's current buffer field by field. discardedRowLine builds the single line
 * that accounts for a row given up without asking.
 */
#include "pending_row.h"

#include "dialogs.h"

#include <QStringList>

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Names come in the order changedFields gives them; the list is empty when no field changed.
QStringList changedColumns(const db::Query& query)
{
    QStringList names;
    for (const db::Field* field : query.changedFields())
        names << qs(field->fieldName());
    return names;
}

QString changedColumnNames(const db::Query& query) { return changedColumns(query).join(QStringLiteral(", ")); }

// "<column>: <now>   (yours: <typed>)" for each column whose values differ,
// shown under the column's display mask.
QString differences(const db::Query& query, const std::byte* stored, const std::byte* yours)
{
    const auto shown = [](const std::string& text) { return text.empty() ? QStringLiteral("(empty)") : qs(text); };
    QStringList lines;
    for (int i = 0; i < query.fieldCount(); ++i) {
        const db::Field& field = query.field(i);
        // Unbound fields are skipped, and so is any field whose value is equal in both buffers, so
        // only real differences are listed.
        if (!field.bound() || field.valueIn(stored) == field.valueIn(yours))
            continue;
        // Both sides use the field's display text; an empty text is shown as "(empty)" so that a
        // blank value stays visible.
        lines << qs(field.fieldName()) + QStringLiteral(": ") + shown(field.displayTextIn(stored))
                + QStringLiteral("   (yours: ") + shown(field.displayTextIn(yours)) + QStringLiteral(")");
    }
    return lines.join(QChar('\r'));
}

}  // namespace

db::Query::ConflictChoice askAboutConflict(Dialogs& dialogs, QWidget* parent, const db::Query& query,
                                           const db::Query::RowConflict& conflict)
{
    using Choice = db::Query::ConflictChoice;
    // Any write other than Update is worded as a delete.
    const bool update = conflict.write == db::Query::RowConflict::Write::Update;
    const QString row = QStringLiteral("The row ") + qs(query.currentRowName());
    const std::byte* yours = query.currentBuffer();
    // A vanished row offers only Reload or Go Back; Overwrite has nothing left to overwrite.
    if (conflict.gone()) {
        const QString question = row + QStringLiteral(" was deleted by another user")
            + (update ? QStringLiteral(" while you edited it.") : QStringLiteral("."));
        const QString details = update ? QStringLiteral("Your values, not written: ") + changedColumnNames(query)
                + QStringLiteral("\rReload shows the rows without it; Go Back keeps "
                                 "your values in the edit.")
                                       : QStringLiteral("Reload shows the rows without it.");
        // Return keeps the typed values: nothing is given up by a reflex
        const int chosen
            = dialogs.choose(parent, question, details, {QStringLiteral("Reload"), QStringLiteral("Go Back")}, 1);
        // Any index but 0, Go Back included, maps to KeepEditing.
        return chosen == 0 ? Choice::Reload : Choice::KeepEditing;
    }
    const QString question = row
        + (update ? QStringLiteral(" was changed by another user since you began editing it; your values were "
                                   "not written.")
                  : QStringLiteral(" was changed by another user since it was read; it was not deleted."));
    // conflict.stored holds the row as the table has it now, and yours is the query's current
    // buffer; differences compares the two.
    const QString details = QStringLiteral("Now in the table:\r") + differences(query, conflict.stored.data(), yours)
        + (update ? QStringLiteral("\r\rOverwrite writes your values over the table's; Reload "
                                   "gives them up and shows the row as it is now.")
                  : QStringLiteral("\r\rDelete Anyway deletes the row as it is now; Reload "
                                   "shows it."));
    const int chosen = dialogs.choose(parent, question, details,
                                      {update ? QStringLiteral("Overwrite") : QStringLiteral("Delete Anyway"),
                                       QStringLiteral("Reload"), QStringLiteral("Go Back")},
                                      2);  // Return neither overwrites another user's write nor drops the typed values
    // The indices follow the button list above, so reordering the buttons means changing these
    // cases and the default index 2.
    switch (chosen) {
    case 0: return Choice::Overwrite;
    case 1: return Choice::Reload;
    default: return Choice::KeepEditing;
    }
}

PendingRowChoice askAboutPendingRow(Dialogs& dialogs, QWidget* parent, const db::Query& query)
{
    const bool inserting = query.state() == db::DataSetState::Insert;
    const QString question = (inserting ? QStringLiteral("The new row is not saved yet.")
                                        : QStringLiteral("The row ") + qs(query.currentRowName())
                                      + QStringLiteral(" has changes that are not saved yet."))
        + QStringLiteral(" Save it before the program closes?");
    const QString columns = changedColumnNames(query);
    const QString details = columns.isEmpty() ? QString() : QStringLiteral("Typed: ") + columns;
    // No default index is passed here, and any result other than 0 or 1 is taken as GoBack.
    switch (dialogs.choose(parent, question, details,
                           {QStringLiteral("Save"), QStringLiteral("Discard"), QStringLiteral("Go Back")})) {
    case 0: return PendingRowChoice::Save;
    case 1: return PendingRowChoice::Discard;
    default: return PendingRowChoice::GoBack;
    }
}

std::string discardedRowLine(const db::Query& query, const std::vector<std::string>& typedInControls,
                             const std::string& cause)
{
    const bool inserting = query.state() == db::DataSetState::Insert;
    const std::string row = inserting ? "the new row" : "the row " + query.currentRowName();
    // Names typed only in controls are added after the changed fields, skipping duplicates:
    // changed {A} with typed {A, B} gives "A, B".
    QStringList names = changedColumns(query);
    for (const std::string& name : typedInControls)
        if (!names.contains(qs(name)))
            names << qs(name);
    const std::string columns = names.join(QStringLiteral(", ")).toStdString();
    // For example, cause "SIGTERM" with no typed columns gives "SIGTERM: discarded the new row of
    // T, never saved", where T is the table name; the parenthesis appears only when some column
    // was typed.
    return cause + ": discarded " + row + " of " + query.tableDescription().table + ", never saved"
        + (columns.empty() ? std::string() : " (typed: " + columns + ")");
}
