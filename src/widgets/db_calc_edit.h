#pragma once
// A line edit with a calculator button, bound to one numeric field. Every
// character typed is offered to keyPress first, so that a handler can refuse
// it; the calculator's result goes to the field on OK.

#include "widgets/calculator_dialog.h"
#include "widgets/field_edit.h"
#include "widgets/prompts.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;

namespace widgets {

class DBCalcEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    Q_PROPERTY(int tag READ tag WRITE setTag)
    Q_PROPERTY(QString text READ text)
    Q_PROPERTY(int selStart READ selStart)
public:
    explicit DBCalcEdit(QWidget* parent = nullptr);

    void setDataSource(DataSource* source) { typed_.link().setDataSource(source); }
    DataSource* dataSource() const { return typed_.link().dataSource(); }
    // Writing it re-binds the edit to the named field, and names the edit
    // for screen readers after it.
    void setDataField(const QString& name);
    // What a screen reader calls the edit and its button, and how it
    // describes the edit; %1 stands for the field's name. An edit that
    // follows another control's field must not sound like the edit bound
    // to that field for good.
    struct Naming {
        QString edit, button, description;
    };
    static Naming boundNaming();
    void setNaming(const Naming& naming);
    QString dataField() const { return typed_.link().fieldName(); }
    db::Field* field() const { return typed_.link().field(); }

    QString text() const;
    // Characters in front of the caret (or of the selection).
    int selStart() const;
    int tag() const { return tag_; }
    void setTag(int value) { tag_ = value; }

    CalculatorLayout calculatorLayout() const { return layout_; }
    void setCalculatorLayout(CalculatorLayout layout) { layout_ = layout; }
    // 34 at the design resolution; the window scales it.
    void setButtonWidth(int pixels);

    QLineEdit* lineEdit() const { return edit_; }
    QToolButton* button() const { return button_; }

    bool isModified() const { return typed_.typing(); }
    // Writes the text through the field's parser; the row stays in edit
    // until it is posted or cancelled. On failure shows the message, keeps
    // the text and returns false.
    bool writeToField();
    // Opens the calculator on the current value; OK writes the result to
    // the field as typing would.
    void openCalculator();

    void setErrorHook(ErrorHook hook) { typed_.setErrorHook(std::move(hook)); }
    // Runs the dialog; true means OK. Tests press its buttons here instead
    // of a modal loop.
    void setCalculatorHook(std::function<bool(CalculatorDialog&)> hook) { calculatorHook_ = std::move(hook); }

signals:
    // The edit received the focus.
    void entered();
    // Before the edit applies a typed character; QChar() discards it.
    void keyPress(QChar& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showValue();
    void applyNaming();

    QLineEdit* edit_;
    FieldEdit typed_;
    bool visiting_ = false;  // the focus is here, or only away in another window
    Naming naming_ = boundNaming();
    QToolButton* button_ = nullptr;
    CalculatorLayout layout_ = CalculatorLayout::Normal;
    int tag_ = 0;
    bool forwarding_ = false;  // a key the handler replaced is on its way in
    std::function<bool(CalculatorDialog&)> calculatorHook_;
};

// The character a key event stands for, control characters included
// (Backspace 8, Tab 9, Enter 13, Escape 27); QChar() for keys that type nothing.
QChar typedCharacter(const QKeyEvent& event);

}  // namespace widgets
