#pragma once
// What the window asks about a row that is typed but not yet written: when a
// write finds the row changed by another user, and when the window closes
// with the row still in edit. The typed values stay pending until the user
// has chosen.

#include "db/query.h"

#include <string>
#include <vector>

class Dialogs;
class QWidget;

// Shows the row as the table holds it now beside the values that were about
// to be written, and asks whether to overwrite, reload or go back to the edit.
db::Query::ConflictChoice askAboutConflict(Dialogs& dialogs, QWidget* parent, const db::Query& query,
                                           const db::Query::RowConflict& conflict);

enum class PendingRowChoice { Save, Discard, GoBack };
// Whether the row in edit is saved or discarded before the window closes.
PendingRowChoice askAboutPendingRow(Dialogs& dialogs, QWidget* parent, const db::Query& query);

// The one line left on stderr when nobody can be asked (a closing signal):
// which row was given up, and its typed columns: those written to their
// fields and `typedInControls`, still in the controls.
std::string discardedRowLine(const db::Query& query, const std::vector<std::string>& typedInControls,
                             const std::string& cause);
