/*
 * Puts a Calculator in a Qt dialog. The constructor lays out one of two key tables on a grid under
 * a display line. Each button click passes the key's name to press(), which calls the matching
 * Calculator method, then refresh() copies the calculator's display into the line edit using the
 * configured decimal separator. Keyboard input to the dialog or its display goes through
 * pressKey(), which clicks the button with the same name, so a key the layout lacks does nothing.
 * OK evaluates any pending operation and accepts unless that ends in an error.
 */
#include "widgets/calculator_dialog.h"

#include "numeric/format_settings.h"

#include <QGridLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace widgets {

namespace {

// Rows, columns and column spans of each layout; the display sits in row 0.
// The memory keys stand in a column of their own, as on the desktop
// calculators users know, so that every row reaches the right edge.
struct Key {
    // The name is the button's label, its object name, and the text press() dispatches on.
    const char* name;
    int row, column, span = 1;
};

constexpr int NormalColumns = 6;
// Six columns: row 1 runs from column 1 with spans of 2, 1 and 2, so it ends at column 5 like the
// rows below it.
constexpr Key NormalKeys[] = {
    {"<-", 1, 1, 2}, {"CE", 1, 3, 1}, {"C", 1, 4, 2}, {"MC", 2, 0}, {"7", 2, 1}, {"8", 2, 2}, {"9", 2, 3},
    {"/", 2, 4},     {"sqrt", 2, 5},  {"MR", 3, 0},   {"4", 3, 1},  {"5", 3, 2}, {"6", 3, 3}, {"*", 3, 4},
    {"%", 3, 5},     {"MS", 4, 0},    {"1", 4, 1},    {"2", 4, 2},  {"3", 4, 3}, {"-", 4, 4}, {"1/x", 4, 5},
    {"M+", 5, 0},    {"0", 5, 1},     {"+/-", 5, 2},  {".", 5, 3},  {"+", 5, 4}, {"=", 5, 5},
};
constexpr int SimpleColumns = 4;
// The clear key spans all four columns on a row of its own.
constexpr Key SimpleKeys[] = {
    {"7", 1, 0},
    {"8", 1, 1},
    {"9", 1, 2},
    {"/", 1, 3},
    {"4", 2, 0},
    {"5", 2, 1},
    {"6", 2, 2},
    {"*", 2, 3},
    {"1", 3, 0},
    {"2", 3, 1},
    {"3", 3, 2},
    {"-", 3, 3},
    {"0", 4, 0},
    {".", 4, 1},
    {"=", 4, 2},
    {"+", 4, 3},
    {"C", 5, 0, SimpleColumns},
};

// What a screen reader says for each key.
QString spokenName(const QString& key)
{
    static const QHash<QString, QString> names = {
        {"<-", "Backspace"},        {"CE", "Clear entry"},  {"C", "Clear"},        {"MC", "Memory clear"},
        {"MR", "Memory recall"},    {"MS", "Memory store"}, {"M+", "Memory add"},  {"/", "Divide"},
        {"*", "Multiply"},          {"-", "Subtract"},      {"+", "Add"},          {"=", "Equals"},
        {"sqrt", "Square root"},    {"%", "Percent"},       {"1/x", "Reciprocal"}, {"+/-", "Change sign"},
        {".", "Decimal separator"},
    };
    // Keys without an entry, such as the digits, are spoken as their own name.
    return names.value(key, key);
}

// Read on every call, so the separator follows the current default settings.
QString shownSeparator() { return QString::fromStdString(numeric::defaultFormatSettings().decimalSeparator); }

}  // namespace

CalculatorDialog::CalculatorDialog(CalculatorLayout layout, QWidget* parent) : QDialog(parent), layout_(layout)
{
    setWindowTitle(tr("Calculator"));
    auto* grid = new QGridLayout(this);
    display_ = new QLineEdit(this);
    display_->setObjectName("display");
    display_->setReadOnly(true);
    display_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    display_->setAccessibleName(tr("Calculator display"));
    display_->setMinimumHeight(display_->fontMetrics().height() * 2);
    // the keys go to the calculator, whichever of the dialog has the focus
    display_->installEventFilter(this);
    memoryMark_ = new QLabel(this);
    memoryMark_->setObjectName("memoryMark");
    const bool normal = layout == CalculatorLayout::Normal;
    const int columns = normal ? NormalColumns : SimpleColumns;
    grid->addWidget(memoryMark_, 0, 0);
    grid->addWidget(display_, 0, 1, 1, columns - 1);

    auto addKey = [&](const Key& key) {
        const QString name = QString::fromLatin1(key.name);
        // The point key is labelled with the configured separator but keeps the object name ".",
        // which is what press() and button() look for.
        auto* b = new QPushButton(name == "." ? shownSeparator() : name, this);
        b->setObjectName(name);
        // No key button takes the focus or becomes the dialog's default button, so Enter and other
        // keys reach pressKey instead of clicking whichever button was used last.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setAccessibleName(spokenName(name));
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        connect(b, &QPushButton::clicked, this, [this, name] { press(name); });
        grid->addWidget(b, key.row, key.column, 1, key.span);
    };
    if (normal)
        for (const Key& key : NormalKeys)
            addKey(key);
    else
        for (const Key& key : SimpleKeys)
            addKey(key);

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName("OK");
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName("Cancel");
    for (auto* b : {ok, cancel}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }
    // OK works out a pending operation first; a result such as 5 / 0 leaves the dialog open
    // showing Error.
    connect(ok, &QPushButton::clicked, this, [this] {
        calculator_.equals();
        refresh();
        if (!calculator_.hasError())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Row 6 lies below the last key row of both layouts; OK and Cancel split the width, 3 and 3
    // columns in the normal layout and 2 and 2 in the simple one.
    const int lastRow = 6;
    grid->addWidget(ok, lastRow, 0, 1, columns / 2);
    grid->addWidget(cancel, lastRow, columns / 2, 1, columns - columns / 2);
    refresh();
}

QPushButton* CalculatorDialog::button(const QString& name) const
{
    // Null when the layout has no button of that name.
    return findChild<QPushButton*>(name, Qt::FindDirectChildrenOnly);
}

void CalculatorDialog::setValue(const numeric::Decimal& value)
{
    calculator_.setValue(value);
    refresh();
}

QString CalculatorDialog::displayText() const { return display_->text(); }

void CalculatorDialog::refresh()
{
    QString text = QString::fromStdString(calculator_.display());
    // "Error" has no point; only number text gets the separator.
    if (!calculator_.hasError())
        text.replace('.', shownSeparator());
    if (display_->text() != text)  // the same text again would be announced again
        display_->setText(text);
    // The mark tells a sighted user that the memory holds a number; the description below says the
    // same for a screen reader.
    memoryMark_->setText(calculator_.hasMemory() ? "M" : QString());
    // the mark beside the display is out of a screen reader's way
    display_->setAccessibleDescription(calculator_.hasMemory()
                                           ? tr("The number typed or worked out; OK or Enter takes it. "
                                                "The memory holds a number.")
                                           : tr("The number typed or worked out; OK or Enter takes it"));
}

void CalculatorDialog::press(const QString& name)
{
    using Op = Calculator::Operation;
    Calculator& c = calculator_;
    // Any one-character digit name goes to digit() with its value.
    if (name.size() == 1 && name[0].isDigit())
        c.digit(name[0].digitValue());
    else if (name == ".")
        c.point();
    else if (name == "+")
        c.operation(Op::Add);
    else if (name == "-")
        c.operation(Op::Subtract);
    else if (name == "*")
        c.operation(Op::Multiply);
    else if (name == "/")
        c.operation(Op::Divide);
    else if (name == "=")
        c.equals();
    else if (name == "%")
        c.percent();
    else if (name == "sqrt")
        c.squareRoot();
    else if (name == "1/x")
        c.reciprocal();
    else if (name == "+/-")
        c.changeSign();
    else if (name == "C")
        c.clear();
    else if (name == "CE")
        c.clearEntry();
    else if (name == "<-")
        c.backspace();
    else if (name == "MC")
        c.memoryClear();
    else if (name == "MR")
        c.memoryRecall();
    else if (name == "MS")
        c.memoryStore();
    else if (name == "M+")
        c.memoryAdd();
    refresh();
}

bool CalculatorDialog::pressKey(const QKeyEvent& event)
{
    // keys work only where the layout has the button
    auto pressIfPresent = [this](const QString& name) {
        // A key the layout lacks is still reported as handled, so it is swallowed: '%' in the
        // simple layout does nothing.
        if (QPushButton* b = button(name))
            b->click();
        return true;
    };
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // evaluates and accepts, as the OK button does
        return pressIfPresent("OK");
    case Qt::Key_Backspace: return pressIfPresent("<-");
    case Qt::Key_Delete: return pressIfPresent("CE");
    default: break;
    }
    const QString text = event.text();
    if (text.size() == 1) {
        const QChar ch = text[0];
        // '=' typed as text evaluates without accepting, unlike Enter.
        if (ch.isDigit() || QString("+-*/%=").contains(ch))
            return pressIfPresent(text);
        // '.', ',' and the configured separator all type the point, whatever the keyboard's
        // layout.
        if (ch == '.' || ch == ',' || text == shownSeparator())
            return pressIfPresent(".");
    }
    return false;
}

void CalculatorDialog::keyPressEvent(QKeyEvent* event)
{
    if (!pressKey(*event))
        QDialog::keyPressEvent(event);  // Escape cancels
}

bool CalculatorDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the display are taken over; everything else passes on, and an unhandled
    // key reaches the dialog as usual.
    if (watched == display_ && event->type() == QEvent::KeyPress && pressKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

}  // namespace widgets
