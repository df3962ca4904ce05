#include "screen_reader_texts.h"

#include "form1.h"

#include "widgets/db_calc_edit.h"

void nameForScreenReaders(TForm1& w)
{
    // it follows the grid's current column: a screen reader must not take
    // it for the bench's edit of that column
    w.RxDBCalcEditAll->setNaming(
        {QObject::tr("Current grid column calculator (%1)"),
         QObject::tr("Open the calculator for the current grid column (%1)"),
         QObject::tr("Bound to the grid's current column, now %1: typed here, or worked out in the calculator "
                     "the button beside it opens")});
}
