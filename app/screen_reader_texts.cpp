/*
 * Gives the window's grid, its two SQL panes, its two buttons, its format boxes and its
 * whole-column calculator the names and descriptions a screen reader speaks. It only sets
 * accessibility properties, nearly all through QObject::tr so they can be translated. It must run
 * after the window's controls exist, because it reaches them through TForm1's members and through
 * Panel1's children.
 */
#include "screen_reader_texts.h"

#include "form1.h"
#include "sql_editor.h"

#include "widgets/db_calc_edit.h"
#include "widgets/db_grid.h"

#include <QLineEdit>
#include <QPushButton>

// Expects a fully built window: every member used here is dereferenced without a null check.
void nameForScreenReaders(TForm1& w)
{
    w.RxDBGrid1->setAccessibleName(QObject::tr("INVITEMS grid"));
    // This description and the calculator's texts below both speak of the grid's current column,
    // so a user hears the same link from either side.
    w.RxDBGrid1->setAccessibleDescription(
        QObject::tr("The rows of the table INVITEMS, one column a field. The current cell's column is the one "
                    "the round-trip line and the current grid column calculator follow"));
    w.SynEditCreate->setAccessibleName(QObject::tr("Table script"));
    w.SynEditCreate->setAccessibleDescription(
        QObject::tr("SQL that Create Database runs first: the table INVITEMS and its generator"));
    w.SynEditCreateTerm->setAccessibleName(QObject::tr("Trigger script"));
    w.SynEditCreateTerm->setAccessibleDescription(
        QObject::tr("SQL that Create Database runs after the table script: the trigger that numbers new rows"));
    // the button's text has spaces in front to keep it clear of its glyph
    w.BitBtnClose->setAccessibleName(w.BitBtnClose->text().trimmed());
    w.BitBtnClose->setAccessibleDescription(
        QObject::tr("Closes the window; a row still in edit is saved, discarded or kept as you answer"));
    w.BitBtnCreateDB->setAccessibleDescription(
        QObject::tr("Creates the database beside the program and runs both SQL scripts on it"));

    // the layout names each format box after its column and kind
    for (auto* box : w.Panel1->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
        // The column is the first word of the box's accessible name. A name without a space yields
        // the whole name, and an empty name yields an empty field.
        const QString field = box->accessibleName().section(QLatin1Char(' '), 0, 0);
        // The kind comes from the ending of the object name. A direct-child line edit that ends in
        // neither keeps whatever description it already had.
        if (box->objectName().endsWith(QLatin1String("EditFormat")))
            box->setAccessibleDescription(
                QObject::tr("The mask %1 takes while it is typed; its decimals are as many as the edits and the "
                            "grid take")
                    .arg(field));
        else if (box->objectName().endsWith(QLatin1String("DisplayFormat")))
            box->setAccessibleDescription(
                QObject::tr("The mask %1 is shown with in the grid and its currency edit").arg(field));
    }

    // it follows the grid's current column: a screen reader must not take
    // it for the bench's edit of that column
    w.RxDBCalcEditAll->setNaming(
        {QObject::tr("Current grid column calculator (%1)"),
         QObject::tr("Open the calculator for the current grid column (%1)"),
         QObject::tr("Bound to the grid's current column, now %1: typed here, or worked out in the calculator "
                     "the button beside it opens")});
}
