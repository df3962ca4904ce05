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

DBCurrEdit::DBCurrEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setEnabled(false);
    connect(&link_, &FieldDataLink::editableChanged, this, &QWidget::setEnabled);
    connect(&link_, &FieldDataLink::dataChanged, this, &DBCurrEdit::onDataChanged);
    connect(this, &QLineEdit::textEdited, this, &DBCurrEdit::onTextEdited);
    link_.setPendingWriter([this] { return writeToField(); });
    CutMark::install(this);
}

void DBCurrEdit::setDataField(const QString& name)
{
    link_.setFieldName(name);
    setAccessibleName(tr("%1 currency edit").arg(name));
    setAccessibleDescription(
        tr("%1 of the current row, shown with its display format and typed with its edit format").arg(name));
}

void DBCurrEdit::setDecimalPlaces(unsigned value)
{
    if (value == decimalPlaces_)
        return;
    decimalPlaces_ = value;
    if (!link_.typing())
        showValue();
}

void DBCurrEdit::setDisplayFormat(const QString& value)
{
    if (value == displayFormat_)
        return;
    displayFormat_ = value;
    if (!link_.typing())
        showValue();
}

void DBCurrEdit::showValue()
{
    const db::Field* f = link_.field();
    if (!f || !link_.active()) {
        CutMark::showText(*this, QString());
        return;
    }
    if (editing_)
        CutMark::showText(*this, plainText(*f));
    else
        CutMark::showText(*this, maskedText(*f, displayFormat_.isEmpty() ? fixedMask(decimalPlaces_) : displayFormat_));
}

void DBCurrEdit::onDataChanged(db::DataEvent cause)
{
    if (link_.redisplays(cause))
        showValue();
}

void DBCurrEdit::onTextEdited()
{
    if (!link_.startTyping(this, errorHook_))
        showValue();
}

bool DBCurrEdit::writeToField()
{
    if (!link_.typing())
        return true;
    if (!link_.writeField(text(), this, errorHook_))
        return false;
    showValue();
    return true;
}

bool DBCurrEdit::acceptsCharacter(QChar ch) const
{
    const QString separator = QString::fromStdString(numeric::defaultFormatSettings().decimalSeparator);
    // an exponent too: 1.5E3 is 1500, not the 1.53 that dropping the E would make
    const bool exponent = ch == 'E' || ch == 'e';
    if (!ch.isDigit() && ch != '-' && ch != '+' && QString(ch) != separator && !exponent)
        return false;
    if (QString(ch) == separator && decimalPlaces_ == 0)
        return false;
    // the text as it would be with the key applied
    QString prospective = text();
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    prospective.remove(start, selectedText().size());
    prospective.insert(start, ch);
    if (prospective.count(separator) > 1 || (exponent && prospective.count('E', Qt::CaseInsensitive) > 1))
        return false;
    return numeric::valueDecimals(prospective.toStdString()) <= static_cast<long long>(decimalPlaces_);
}

void DBCurrEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: writeToField(); return;
    case Qt::Key_Escape:
        if (link_.typing()) {
            link_.stopTyping();
            showValue();
            return;
        }
        break;
    default: break;
    }
    const QString typed = event->text();
    if (typed.size() == 1 && typed[0].isPrint()) {
        QChar ch = typed[0];
        // both marks reach the separator, whatever the keyboard's layout
        const QString separator = QString::fromStdString(numeric::defaultFormatSettings().decimalSeparator);
        if ((ch == '.' || ch == ',') && separator.size() == 1)
            ch = separator[0];
        if (!acceptsCharacter(ch))
            return;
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
    const bool returning = editing_;  // from an error box or another window
    editing_ = true;
    if (!link_.typing() && !returning)
        showValue();
    QLineEdit::focusInEvent(event);
}

void DBCurrEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!FieldDataLink::leavesEdit(event->reason()))
        return;
    editing_ = false;
    if (!link_.typing()) {
        showValue();
    } else if (!writeToField()) {
        // a refused value keeps the user here, to mend it or press Escape
        setFocus();
        selectAll();
    }
}

void DBCurrEdit::mousePressEvent(QMouseEvent* event)
{
    emit mouseDown(event->button());
    QLineEdit::mousePressEvent(event);
}

}  // namespace widgets
