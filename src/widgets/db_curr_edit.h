#pragma once
// A right-aligned line edit for one numeric field: formatted while the user
// looks, plain while the user types, and never more decimals than allowed.

#include "widgets/field_edit.h"
#include "widgets/prompts.h"

#include <QLineEdit>

namespace widgets {

class DBCurrEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    Q_PROPERTY(unsigned decimalPlaces READ decimalPlaces WRITE setDecimalPlaces)
    Q_PROPERTY(QString displayFormat READ displayFormat WRITE setDisplayFormat)
public:
    explicit DBCurrEdit(QWidget* parent = nullptr);

    void setDataSource(DataSource* source) { typed_.link().setDataSource(source); }
    DataSource* dataSource() const { return typed_.link().dataSource(); }
    // Also names the edit for screen readers after its field.
    void setDataField(const QString& name);
    QString dataField() const { return typed_.link().fieldName(); }
    db::Field* field() const { return typed_.link().field(); }

    unsigned decimalPlaces() const { return decimalPlaces_; }
    void setDecimalPlaces(unsigned value);
    QString displayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString& value);

    // True while the text holds the user's typing that has not reached the field.
    bool isModified() const { return typed_.typing(); }
    // Writes the typed text through the field's parser; the row stays in
    // edit until it is posted or cancelled. On failure the message is
    // shown, the text stays and false is returned.
    bool writeToField();

    void setErrorHook(ErrorHook hook) { typed_.setErrorHook(std::move(hook)); }

signals:
    void mouseDown(Qt::MouseButton button);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showValue();
    bool acceptsCharacter(QChar ch) const;

    FieldEdit typed_;
    unsigned decimalPlaces_ = 2;
    QString displayFormat_;
    bool editing_ = false;  // has the focus: shows the plain value
};

}  // namespace widgets
