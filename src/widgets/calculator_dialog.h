#pragma once
// The calculator that a calculator edit opens: the full layout with memory
// and functions, or the simple one with digits and the four operations.

#ifndef Q_MOC_RUN  // moc cannot read <concepts>
#include "widgets/calculator.h"
#endif

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace widgets {

enum class CalculatorLayout { Normal, Simple };

class CalculatorDialog : public QDialog {
    Q_OBJECT
public:
    explicit CalculatorDialog(CalculatorLayout layout, QWidget* parent = nullptr);

    CalculatorLayout calculatorLayout() const { return layout_; }
    // The value to start from, in the plain form with '.'.
    void setValue(const numeric::Decimal& value);
    // The result: nullopt after an error.
    std::optional<numeric::Decimal> value() const { return calculator_.value(); }
    // The display as the user sees it, with the locale's separator.
    QString displayText() const;

    // Buttons are named by what they show: "7", ".", "+", "=", "C", "CE",
    // "<-", "sqrt", "%", "1/x", "+/-", "MC", "MR", "MS", "M+", "OK", "Cancel".
    QPushButton* button(const QString& name) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Presses the button a key stands for; false for a key that is not the
    // calculator's (the display may use it: arrows, copy).
    bool pressKey(const QKeyEvent& event);
    void press(const QString& name);
    void refresh();

    CalculatorLayout layout_;
    Calculator calculator_;
    // A read-only text box rather than a label: it takes the focus, and a
    // screen reader reads its name, then its text, and hears each change;
    // a label's name would hide the number.
    QLineEdit* display_ = nullptr;
    QLabel* memoryMark_ = nullptr;
};

}  // namespace widgets
