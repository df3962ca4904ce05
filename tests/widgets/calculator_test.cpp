/*
 * Checks the calculator dialog and the Calculator it runs on. Most tests press named buttons
 * through press, or type keys into the dialog or its focused display, then read displayText or the
 * accepted value as a Decimal. ExactArithmetic runs one sum for each Sum, with names built by
 * ReadableName from the text PrintTo writes. Other tests cover the functions that only the Normal
 * layout has, the grid's rows, the locale separator, and what a screen reader gets from the
 * display.
 */
#include "numeric/format_settings.h"
#include "widget_fixture.h"  // readable QString in failures
#include "widgets/calculator.h"
#include "widgets/calculator_dialog.h"

#include <QAccessible>
#include <QApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QTest>

#include "../support/readable_names.h"
#include <gtest/gtest.h>
#include <ostream>

namespace {

using widgets::Calculator;
using widgets::CalculatorDialog;
using widgets::CalculatorLayout;

// Presses the named buttons of a dialog in turn.
void press(CalculatorDialog& dialog, const QStringList& names)
{
    for (const QString& name : names) {
        QPushButton* b = dialog.button(name);
        // A missing button fails the test and stops the pressing here, but the calling test goes
        // on.
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->click();
    }
}

// a is put on the display, op and b are pressed, and result is the display expected after "=".
struct Sum {
    const char* a;
    const char* op;
    const char* b;
    const char* result;
};

// Only the sum goes into the test's name. For the first case, "0.1 + 0.2" becomes
// "0_pt_1_plus_0_pt_2", and ReadableName puts the index in front: "0_0_pt_1_plus_0_pt_2".
void PrintTo(const Sum& c, std::ostream* os) { *os << c.a << " " << c.op << " " << c.b; }

class ExactArithmetic : public ::testing::TestWithParam<Sum> { };

TEST_P(ExactArithmetic, GivesTheDecimalResult)
{
    const Sum& s = GetParam();
    CalculatorDialog dialog(CalculatorLayout::Normal);
    dialog.setValue(*numeric::Decimal::fromString(s.a));
    QStringList keys{s.op};
    // b is typed one key at a time, so "20.5" presses 2, 0, . and 5.
    for (char c : std::string(s.b))
        keys << QString(QChar(c));
    keys << "=";
    press(dialog, keys);
    EXPECT_EQ(dialog.displayText().toStdString(), s.result);
}

INSTANTIATE_TEST_SUITE_P(
    Calculator, ExactArithmetic,
    ::testing::Values(Sum{"0.1", "+", "0.2", "0.3"},  // a double would give 0.30000000000000004
                      Sum{"10", "-", "20.5", "-10.5"}, Sum{"2", "*", "0.5", "1"},
                      Sum{"1", "/", "3", "0.33333333333333333333333333333333333333"},
                      Sum{"2", "/", "3", "0.66666666666666666666666666666666666667"},
                      Sum{"12345678901234567890.123456789", "*", "1000", "12345678901234567890123.456789"},
                      Sum{"1", "/", "0", "Error"}, Sum{"99999999999999999999999999999999999999", "+", "1", "Error"}),
    testing_names::ReadableName{});

TEST(Calculator, FunctionsOfTheFullLayout)
{
    struct Case {
        QStringList keys;
        const char* display;
    };
    const Case cases[] = {
        {{"2", "sqrt"}, "1.4142135623730950488016887242096980785"},  // cut, not rounded
        {{"2", "0", "0", "+", "1", "0", "%"}, "20"},  // 10 % of 200
        {{"2", "0", "0", "+", "1", "0", "%", "="}, "220"},
        {{"5", "0", "*", "1", "0", "%", "="}, "5"},
        {{"8", "1/x"}, "0.125"},
        {{"4", "+/-", "+", "1", "="}, "-3"},
        {{"1", "2", "3", "<-", "<-"}, "1"},
        {{"7", "+", "5", "CE", "2", "="}, "9"},
        {{"4", "MS", "M+", "M+", "C", "MR"}, "12"},  // C keeps the memory: 4 + 4 + 4
    };
    for (const Case& c : cases) {
        CalculatorDialog dialog(CalculatorLayout::Normal);
        press(dialog, c.keys);
        EXPECT_EQ(dialog.displayText().toStdString(), c.display) << c.keys.join(' ').toStdString();
    }
}

TEST(Calculator, SimpleLayoutHasOnlyDigitsOperationsEqualsAndClear)
{
    CalculatorDialog simple(CalculatorLayout::Simple);
    CalculatorDialog full(CalculatorLayout::Normal);
    // The keys both layouts have.
    for (const char* name : {"0", "5", "9", ".", "+", "-", "*", "/", "=", "C", "OK", "Cancel"}) {
        EXPECT_NE(simple.button(name), nullptr) << name;
        EXPECT_NE(full.button(name), nullptr) << name;
    }
    // The keys only the Normal layout has.
    for (const char* name : {"%", "sqrt", "1/x", "+/-", "CE", "<-", "MC", "MR", "MS", "M+"}) {
        EXPECT_EQ(simple.button(name), nullptr) << name;
        EXPECT_NE(full.button(name), nullptr) << name;
    }
    // keys of functions the layout lacks do nothing
    QTest::keyClicks(&simple, "9%");
    EXPECT_EQ(simple.displayText(), "9");
}

TEST(Calculator, KeyboardAndResult)
{
    CalculatorDialog dialog(CalculatorLayout::Simple);
    QTest::keyClicks(&dialog, "1.5*3");
    // Return finishes the pending 1.5 * 3 before accepting.
    QTest::keyClick(&dialog, Qt::Key_Return);  // evaluates and accepts, as OK does
    EXPECT_EQ(dialog.displayText(), "4.5");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(dialog.value());
    EXPECT_EQ(dialog.value()->toString(), "4.5");
}

TEST(Calculator, EveryRowOfKeysReachesTheRightEdge)
{
    for (const CalculatorLayout layout : {CalculatorLayout::Normal, CalculatorLayout::Simple}) {
        CalculatorDialog dialog(layout);
        auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
        ASSERT_NE(grid, nullptr);
        // Row 0 is skipped; every other row must have a button in the grid's last column, so no
        // row of keys stops short of the edge.
        for (int row = 1; row < grid->rowCount(); ++row) {
            QLayoutItem* last = grid->itemAtPosition(row, grid->columnCount() - 1);
            ASSERT_NE(last, nullptr) << "row " << row;
            EXPECT_TRUE(qobject_cast<QPushButton*>(last->widget())) << "row " << row;
        }
    }
}

TEST(Calculator, OkFinishesAPendingOperation)
{
    CalculatorDialog dialog(CalculatorLayout::Simple);
    // OK works out the pending 6 / 4 before accepting, so the value is 1.5, not 4.
    press(dialog, {"6", "/", "4", "OK"});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.value()->toString(), "1.5");
}

TEST(Calculator, ShowsTheLocaleSeparator)
{
    // The setting is process-wide, so the test puts the default back at the end for the tests
    // after it.
    numeric::defaultFormatSettings().decimalSeparator = ",";
    CalculatorDialog dialog(CalculatorLayout::Simple);
    QTest::keyClicks(&dialog, "1,25");
    EXPECT_EQ(dialog.displayText(), "1,25");
    // Shown with a comma, the value is still a Decimal written with a point.
    EXPECT_EQ(dialog.value()->toString(), "1.25");
    numeric::defaultFormatSettings() = numeric::FormatSettings{};
}

TEST(Calculator, ErrorClearsOnTheNextDigit)
{
    // The Calculator alone, with no dialog: dividing by zero sets an error and leaves no value,
    // and the next digit starts a new number.
    Calculator c;
    c.digit(1);
    c.operation(Calculator::Operation::Divide);
    c.digit(0);
    c.equals();
    EXPECT_TRUE(c.hasError());
    EXPECT_FALSE(c.value());
    c.digit(7);
    EXPECT_FALSE(c.hasError());
    EXPECT_EQ(c.display(), "7");
}

// The number on the display, as a screen reader reads it: the text of a
// text control, else its value.
QString spokenNumber(QAccessibleInterface& display)
{
    // A display with a text interface is read as that text, else as its accessible value.
    if (QAccessibleTextInterface* text = display.textInterface())
        return text->text(0, text->characterCount());
    return display.text(QAccessible::Value);
}

TEST(Calculator, AScreenReaderReadsWhatTheDisplayIsAndTheNumberItShows)
{
    struct Case {
        CalculatorLayout layout;
        const char* start;
        const char* keys;
        const char* shown;
    };
    // Each case starts from a value set on the display and types into the focused display itself.
    // In the last, "\b" is Backspace, taking 125 back to 12; typing a digit first replaces the
    // 0.1.
    const Case cases[] = {
        {CalculatorLayout::Simple, "0.1", "6*7=", "42"},
        {CalculatorLayout::Normal, "0.1", "6*7=", "42"},
        {CalculatorLayout::Simple, "0", "1/0=", "Error"},
        {CalculatorLayout::Normal, "0.1", "125\b", "12"},  // Backspace
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout == CalculatorLayout::Simple ? "simple: " : "normal: ") + c.start + " then "
                     + c.keys);
        CalculatorDialog dialog(c.layout);
        dialog.setValue(*numeric::Decimal::fromString(c.start));
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        // the display has the focus: a screen reader reads it as the dialog opens
        QWidget* display = dialog.focusWidget();
        ASSERT_NE(display, nullptr);
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(display);
        ASSERT_NE(spoken, nullptr);
        // The name stays fixed, the description is never empty, and the number read changes with
        // the display.
        EXPECT_EQ(spoken->text(QAccessible::Name), "Calculator display");
        EXPECT_FALSE(spoken->text(QAccessible::Description).isEmpty());
        EXPECT_EQ(spokenNumber(*spoken), QString(c.start));

        QTest::keyClicks(display, c.keys);
        EXPECT_EQ(dialog.displayText(), QString(c.shown));
        EXPECT_EQ(spoken->text(QAccessible::Name), "Calculator display") << "the name says what it is, not the number";
        EXPECT_EQ(spokenNumber(*spoken), QString(c.shown));
    }
}

TEST(Calculator, TheFocusedDisplayLeavesEnterAndEscapeToTheDialog)
{
    const struct {
        int key;
        QDialog::DialogCode result;
    } cases[] = {
        {Qt::Key_Return, QDialog::Accepted}, {Qt::Key_Enter, QDialog::Accepted}, {Qt::Key_Escape, QDialog::Rejected}};
    for (const auto& c : cases) {
        CalculatorDialog dialog(CalculatorLayout::Simple);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        ASSERT_NE(dialog.focusWidget(), nullptr);
        QTest::keyClicks(dialog.focusWidget(), "2+3");
        QTest::keyClick(dialog.focusWidget(), Qt::Key(c.key));
        EXPECT_EQ(dialog.result(), c.result) << QKeySequence(c.key).toString().toStdString();
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST(Calculator, AScreenReaderIsToldWhenTheMemoryHoldsANumber)
{
    CalculatorDialog dialog(CalculatorLayout::Normal);
    QWidget* display = dialog.findChild<QWidget*>("display");
    ASSERT_NE(display, nullptr);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(display);
    // The description mentions "memory" only while MS has stored a number and MC has not yet
    // cleared it.
    EXPECT_FALSE(spoken->text(QAccessible::Description).contains("memory"));
    press(dialog, {"4", "MS"});
    EXPECT_TRUE(spoken->text(QAccessible::Description).contains("memory"));
    press(dialog, {"MC"});
    EXPECT_FALSE(spoken->text(QAccessible::Description).contains("memory"));
}

}  // namespace
