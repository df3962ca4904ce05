/*
 * Builds a field-bound number edit from a line edit and a calculator tool button, both kept in a
 * zero-margin row. The FieldEdit member joins the line edit to a field and calls showValue
 * whenever the shown value must be refreshed. An event filter on the line edit handles its focus
 * and keys before the edit does. It emits entered once per visit, passes each leave to the
 * FieldEdit, and offers every typed character to keyPress. There Enter writes the field, Escape
 * drops the typing, and a replaced character is sent back into the edit. The button opens a
 * calculator seeded with the edit's number, and OK writes the result the way typing would.
 */
#include "widgets/db_calc_edit.h"

#include "db/field.h"
#include "db/query.h"
#include "widgets/cut_mark.h"
#include "widgets/value_text.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace widgets {

namespace {

// A small drawn calculator: a display bar over a grid of keys.
QIcon calculatorGlyph()
{
    // Drawn at 16 by 16 on a transparent background, so only the body, display and keys show.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::black);
    p.setBrush(QColor(220, 220, 220));
    p.drawRect(2, 0, 11, 15);
    p.fillRect(4, 2, 8, 3, QColor(40, 120, 40));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            p.fillRect(4 + column * 3, 7 + row * 3, 2, 2, Qt::black);
    return QIcon(pixmap);
}

}  // namespace

// Control keys are mapped to their ASCII codes so keyPress handlers can see and refuse them like
// printable characters.
QChar typedCharacter(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Backspace: return QChar(8);
    case Qt::Key_Tab: return QChar(9);
    case Qt::Key_Return:
    case Qt::Key_Enter: return QChar(13);
    case Qt::Key_Escape: return QChar(27);
    default: break;
    }
    const QString text = event.text();
    // Keys with no text, such as arrows or function keys, give QChar(), which callers treat as
    // "types nothing".
    return text.isEmpty() ? QChar() : text[0];
}

DBCalcEdit::DBCalcEdit(QWidget* parent)
    : QWidget(parent),
      edit_(new QLineEdit(this)),
      typed_(this, edit_, [this] { showValue(); })
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    edit_->setObjectName("edit");
    edit_->setText("0");
    button_ = new QToolButton(this);
    button_->setObjectName("calculatorButton");
    button_->setIcon(calculatorGlyph());
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    button_->setFixedWidth(34);
    layout->addWidget(edit_);
    layout->addWidget(button_);
    // Focusing the composite widget focuses the line edit.
    setFocusProxy(edit_);
    setFocusPolicy(edit_->focusPolicy());
    // The filter lets the widget see the edit's focus changes and keys before the edit acts on
    // them.
    edit_->installEventFilter(this);
    // The widget stays disabled until the link reports that its field is editable (see the
    // connection below).
    setEnabled(false);

    connect(&typed_.link(), &FieldDataLink::editableChanged, this, &QWidget::setEnabled);
    connect(button_, &QToolButton::clicked, this, &DBCalcEdit::openCalculator);
    CutMark::install(edit_);
}

void DBCalcEdit::setDataField(const QString& name)
{
    typed_.link().setFieldName(name);
    applyNaming();
}

DBCalcEdit::Naming DBCalcEdit::boundNaming()
{
    return {tr("%1 calculator"), tr("Open the calculator for %1"),
            tr("%1 of the current row: typed here, or worked out in the calculator the button beside it opens")};
}

void DBCalcEdit::setNaming(const Naming& naming)
{
    naming_ = naming;
    applyNaming();
}

void DBCalcEdit::applyNaming()
{
    const QString field = typed_.link().fieldName();
    // the focus goes to the line edit: it is what a screen reader announces
    edit_->setAccessibleName(naming_.edit.arg(field));
    edit_->setAccessibleDescription(naming_.description.arg(field));
    button_->setAccessibleName(naming_.button.arg(field));
    button_->setAccessibleDescription(tr("The calculator starts from the edit's number; OK puts the result there"));
    setAccessibleName(edit_->accessibleName());
    setAccessibleDescription(edit_->accessibleDescription());
}

void DBCalcEdit::setButtonWidth(int pixels) { button_->setFixedWidth(pixels); }

QString DBCalcEdit::text() const { return edit_->text(); }

int DBCalcEdit::selStart() const
{
    return edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition();
}

void DBCalcEdit::showValue()
{
    const db::Field* f = typed_.link().field();
    if (!f || !typed_.link().active()) {
        CutMark::showText(*edit_, "0");
        return;
    }
    CutMark::showText(*edit_, plainText(*f));
}

bool DBCalcEdit::writeToField() { return typed_.write(); }

void DBCalcEdit::openCalculator()
{
    // the window's, not the edit's: the edit's colours would dress its display
    CalculatorDialog dialog(layout_, window());
    // Text that does not parse as a number starts the calculator at a default Decimal.
    dialog.setValue(decimalFromPlain(edit_->text()).value_or(numeric::Decimal{}));
    // With a hook set, the hook alone decides acceptance and no modal loop runs.
    const bool accepted = calculatorHook_ ? calculatorHook_(dialog) : dialog.exec() == QDialog::Accepted;
    const auto result = dialog.value();
    // Cancel, or a dialog without a value, leaves the edit and the field untouched.
    if (!accepted || !result)
        return;
    const QString text = plainFromDecimal(*result);
    // With no bound field, the result only replaces the text.
    if (!typed_.link().field()) {
        edit_->setText(text);
        return;
    }
    // If typing cannot start, the result is dropped and the edit keeps its text.
    if (!typed_.startTyping())
        return;
    edit_->setText(text);
    writeToField();
}

bool DBCalcEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != edit_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        // once a visit: not again when the focus comes back from an error box,
        // but also on the click that first activates the window
        if (!visiting_) {
            visiting_ = true;
            emit entered();
        }
        break;
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Only a leave reason that FieldEdit's link counts as leaving ends the visit, but the
        // FieldEdit hears of every focus-out.
        if (FieldDataLink::leavesEdit(reason))
            visiting_ = false;
        typed_.left(reason);
        break;
    }
    case QEvent::KeyPress: {
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        const QChar typed = typedCharacter(*keyEvent);
        // forwarding_ keeps the re-sent replacement from being offered again. Tab and keys with no
        // character pass on unchanged.
        if (forwarding_ || typed.isNull() || typed == QChar(9))
            break;
        QChar key = typed;
        emit keyPress(key);
        // A handler that set the key to QChar() swallows it.
        if (key.isNull())
            return true;
        if (key == QChar(13)) {
            writeToField();
            return true;
        }
        if (key == QChar(27)) {
            typed_.dropTyping();
            return true;
        }
        // A printable replacement is sent to the edit as a new key event with key code 0 and the
        // new text, and the original is swallowed. A replacement below 32, other than Enter or
        // Escape, lets the original key through.
        if (key != typed && key.unicode() >= 32) {
            QKeyEvent changed(QEvent::KeyPress, 0, keyEvent->modifiers(), QString(key));
            forwarding_ = true;
            QCoreApplication::sendEvent(edit_, &changed);
            forwarding_ = false;
            return true;
        }
        break;
    }
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace widgets
