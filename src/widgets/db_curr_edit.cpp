/*
 * Shows one numeric field in a right-aligned line edit through a FieldEdit, which calls showValue
 * to refresh it. While the edit has the focus (editing_), it shows the field's plain text.
 * Otherwise it shows the text through displayFormat, or through a fixed mask of decimalPlaces when
 * the format is empty. Changing either property redraws only when no typing is pending.
 * keyPressEvent maps '.' and ',' to the locale's separator and rejects any character that would
 * make the prospective text invalid or too precise. Focus events switch editing_ and hand the
 * leave to the FieldEdit.
 */
#include "widgets/db_curr_edit.h"

#include "db/field.h"
#include "db/query.h"
#include "numeric/decimal_count.h"
#include "numeric/format_settings.h"
#include "numeric/input_limits.h"
#include "widgets/cut_mark.h"
#include "widgets/value_text.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace widgets {

DBCurrEdit::DBCurrEdit(QWidget* parent) : QLineEdit(parent), typed_(this, this, [this] { showValue(); })
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setEnabled(false);
    connect(&typed_.link(), &FieldDataLink::editableChanged, this, &QWidget::setEnabled);
    CutMark::install(this);
}

void DBCurrEdit::setDataField(const QString& name)
{
    typed_.link().setFieldName(name);
    setAccessibleName(tr("%1 currency edit").arg(name));
    setAccessibleDescription(
        tr("%1 of the current row, shown with its display format and typed with its edit format").arg(name));
}

void DBCurrEdit::setDecimalPlaces(unsigned value)
{
    if (value == decimalPlaces_)
        return;
    decimalPlaces_ = value;
    // Pending typing is never overwritten by a redraw.
    if (!typed_.typing())
        showValue();
}

void DBCurrEdit::setDisplayFormat(const QString& value)
{
    if (value == displayFormat_)
        return;
    displayFormat_ = value;
    if (!typed_.typing())
        showValue();
}

void DBCurrEdit::showValue()
{
    const db::Field* f = typed_.link().field();
    if (!f || !typed_.link().active()) {
        CutMark::showText(*this, QString());
        return;
    }
    if (editing_)
        CutMark::showText(*this, plainText(*f));
    else
        CutMark::showText(*this, maskedText(*f, displayFormat_.isEmpty() ? fixedMask(decimalPlaces_) : displayFormat_));
}

bool DBCurrEdit::writeToField() { return typed_.write(); }

bool DBCurrEdit::acceptsCharacter(QChar ch) const
{
    const QString separator = QString::fromStdString(numeric::defaultFormatSettings().decimalSeparator);
    // an exponent too: 1.5E3 is 1500, not the 1.53 that dropping the E would make
    const bool exponent = ch == 'E' || ch == 'e';
    // Only digits, signs, the separator and an exponent mark can be typed.
    if (!ch.isDigit() && ch != '-' && ch != '+' && QString(ch) != separator && !exponent)
        return false;
    // With zero decimal places the separator is refused outright.
    if (QString(ch) == separator && decimalPlaces_ == 0)
        return false;
    // the text as it would be with the key applied
    QString prospective = text();
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    // With no selection, selectedText() is empty and nothing is removed. With a selection, the key
    // replaces it, as QLineEdit would.
    prospective.remove(start, selectedText().size());
    prospective.insert(start, ch);
    // A second separator or a second exponent mark is refused. For example, with "1,5" and a comma
    // separator, typing "," gives "1,,5".
    if (prospective.count(separator) > 1 || (exponent && prospective.count('E', Qt::CaseInsensitive) > 1))
        return false;
    // Accepts the key only when the prospective text carries no more decimals than decimalPlaces_
    // allows.
    return numeric::valueDecimals(prospective.toStdString()) <= static_cast<long long>(decimalPlaces_);
}

void DBCurrEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: writeToField(); return;
    case Qt::Key_Escape:
        // Escape with nothing to drop falls through to QLineEdit.
        if (typed_.dropTyping())
            return;
        break;
    default: break;
    }
    const QString typed = event->text();
    // Only single printable characters are checked, so Backspace, Delete and the arrows reach
    // QLineEdit untouched.
    if (typed.size() == 1 && typed[0].isPrint()) {
        QChar ch = typed[0];
        // both marks reach the separator, whatever the keyboard's layout
        const QString separator = QString::fromStdString(numeric::defaultFormatSettings().decimalSeparator);
        // Only a one-character separator can replace the typed mark.
        if ((ch == '.' || ch == ',') && separator.size() == 1)
            ch = separator[0];
        if (!acceptsCharacter(ch))
            return;
        // A mapped mark reaches QLineEdit as a copy carrying the separator.
        if (ch != typed[0]) {
            QKeyEvent mapped(event->type(), event->key(), event->modifiers(), QString(ch));
            QLineEdit::keyPressEvent(&mapped);
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void DBCurrEdit::focusInEvent(QFocusEvent* event)
{
    // editing_ is still true when the last focus-out was not a leave, because that path returned
    // early, so the shown text is not reset.
    const bool returning = editing_;  // from an error box or another window
    editing_ = true;
    if (!typed_.typing() && !returning)
        showValue();
    QLineEdit::focusInEvent(event);
}

void DBCurrEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A focus-out that does not leave the edit keeps the plain text and skips the FieldEdit's
    // left().
    if (!FieldDataLink::leavesEdit(event->reason()))
        return;
    editing_ = false;
    if (!typed_.typing())
        showValue();
    typed_.left(event->reason());
}

void DBCurrEdit::mousePressEvent(QMouseEvent* event)
{
    // Emitted before QLineEdit moves the caret or selection.
    emit mouseDown(event->button());
    QLineEdit::mousePressEvent(event);
}

}  // namespace widgets
