/*
 * Modal dialogs for the grid's find, column visibility, filter and sort. Each show function reads
 * the grid's current state, hands it to the matching hook when one is set or otherwise to a dialog
 * built here, and applies the result to the grid only when the hook or dialog returns true. The
 * dialogs change nothing but the caller's variables, and only after OK.
 */
#include "widgets/grid_dialogs.h"

#include "widgets/db_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

namespace widgets {

namespace {

// OK accepts and Cancel rejects, so dialog.exec() returns Accepted only for OK.
QDialogButtonBox* addButtons(QDialog& dialog, QLayout* layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return buttons;
}

// The combo boxes list the operators in this order, each holding its enum value as int data and
// showing the translated name.
const std::pair<FilterCondition::Operator, const char*> Operators[] = {
    {FilterCondition::Operator::Contains, "contains"},     {FilterCondition::Operator::Equal, "="},
    {FilterCondition::Operator::NotEqual, "<>"},           {FilterCondition::Operator::Less, "<"},
    {FilterCondition::Operator::LessEqual, "<="},          {FilterCondition::Operator::Greater, ">"},
    {FilterCondition::Operator::GreaterEqual, ">="},       {FilterCondition::Operator::Empty, "is empty"},
    {FilterCondition::Operator::NotEmpty, "is not empty"},
};

bool runFindDialog(QWidget* parent, const QString& columnTitle, QString& text)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QObject::tr("Find"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QObject::tr("Find in %1:").arg(columnTitle), &dialog));
    auto* edit = new QLineEdit(text, &dialog);
    layout->addWidget(edit);
    addButtons(dialog, layout);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // `text` is changed only after OK, so a cancelled dialog leaves the caller's value as it was.
    text = edit->text();
    return true;
}

bool runColumnsDialog(QWidget* parent, const QStringList& titles, QVector<bool>& visible)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QObject::tr("Columns"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    for (int i = 0; i < titles.size(); ++i) {
        auto* item = new QListWidgetItem(titles[i], list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A column past the end of `visible` starts checked.
        item->setCheckState(visible.value(i, true) ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(list);
    addButtons(dialog, layout);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The vector gets one entry per title after OK, whatever its size before.
    visible.resize(titles.size());
    for (int i = 0; i < titles.size(); ++i)
        visible[i] = list->item(i)->checkState() == Qt::Checked;
    return true;
}

bool runFilterDialog(QWidget* parent, const QStringList& titles, QVector<FilterCondition>& conditions)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QObject::tr("Filter"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    QVector<QCheckBox*> used;
    QVector<QComboBox*> operators;
    QVector<QLineEdit*> texts;
    for (int i = 0; i < titles.size(); ++i) {
        auto* check = new QCheckBox(titles[i], &dialog);
        auto* op = new QComboBox(&dialog);
        for (const auto& [value, name] : Operators)
            op->addItem(QObject::tr(name), int(value));
        auto* text = new QLineEdit(&dialog);
        // When one column has several conditions, the last one decides the row's check, operator
        // and text.
        for (const auto& condition : conditions)
            if (condition.column == i) {
                check->setChecked(true);
                op->setCurrentIndex(op->findData(int(condition.op)));
                text->setText(condition.text);
            }
        grid->addWidget(check, i, 0);
        grid->addWidget(op, i, 1);
        grid->addWidget(text, i, 2);
        used << check;
        operators << op;
        texts << text;
    }
    addButtons(dialog, layout);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The list is rebuilt with at most one condition per checked column, in column order, so
    // duplicates given in collapse.
    conditions.clear();
    for (int i = 0; i < titles.size(); ++i)
        if (used[i]->isChecked())
            conditions.push_back({i, FilterCondition::Operator(operators[i]->currentData().toInt()), texts[i]->text()});
    return true;
}

bool runSortDialog(QWidget* parent, const QStringList& titles, int& column, Qt::SortOrder& order)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QObject::tr("Sort"));
    auto* layout = new QFormLayout(&dialog);
    auto* columns = new QComboBox(&dialog);
    // -1 stands for no sort column, ahead of the columns' own indexes.
    columns->addItem(QObject::tr("(none)"), -1);
    for (int i = 0; i < titles.size(); ++i)
        columns->addItem(titles[i], i);
    columns->setCurrentIndex(columns->findData(column));
    auto* ascending = new QRadioButton(QObject::tr("Ascending"), &dialog);
    auto* descending = new QRadioButton(QObject::tr("Descending"), &dialog);
    (order == Qt::DescendingOrder ? descending : ascending)->setChecked(true);
    layout->addRow(QObject::tr("Column:"), columns);
    layout->addRow(ascending);
    layout->addRow(descending);
    addButtons(dialog, layout);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The column is read back from the item data, so -1 comes back when "(none)" is chosen.
    column = columns->currentData().toInt();
    order = descending->isChecked() ? Qt::DescendingOrder : Qt::AscendingOrder;
    return true;
}

QStringList titlesOf(const DBGrid& grid)
{
    QStringList titles;
    for (const auto& column : grid.columns())
        titles << column.title;
    return titles;
}

}  // namespace

void showFindDialog(DBGrid& grid, const GridDialogHooks& hooks)
{
    // A negative column means no current cell, and then nothing is asked.
    const int column = grid.currentColumn();
    if (column < 0)
        return;
    QString text;
    const QString title = grid.columns().value(column).title;
    // The search always starts from empty text, and an empty answer searches for nothing.
    const bool ok = hooks.find ? hooks.find(text) : runFindDialog(&grid, title, text);
    if (ok && !text.isEmpty())
        grid.findNext(text, column);
}

void showColumnsDialog(DBGrid& grid, const GridDialogHooks& hooks)
{
    const QStringList titles = titlesOf(grid);
    QVector<bool> visible;
    for (int c = 0; c < titles.size(); ++c)
        visible << !grid.isColumnHidden(c);
    // The hook gets only the visibility flags, one per column in grid order, not the titles.
    const bool ok = hooks.columns ? hooks.columns(visible) : runColumnsDialog(&grid, titles, visible);
    if (!ok)
        return;
    // Both bounds hold because a hook may hand back a vector of another size.
    for (int c = 0; c < visible.size() && c < titles.size(); ++c)
        grid.setColumnHidden(c, !visible[c]);
}

void showFilterDialog(DBGrid& grid, const GridDialogHooks& hooks)
{
    // The dialog opens with the filter the grid has, and after OK the grid gets the whole new
    // list, an empty one included.
    QVector<FilterCondition> conditions = grid.filter();
    const bool ok = hooks.filter ? hooks.filter(conditions) : runFilterDialog(&grid, titlesOf(grid), conditions);
    if (ok)
        grid.setFilter(conditions);
}

void showSortDialog(DBGrid& grid, const GridDialogHooks& hooks)
{
    int column = grid.sortedColumn();
    Qt::SortOrder order = grid.sortOrder();
    // The dialog opens with the grid's sort column and order, and after OK the chosen column and
    // order go to sortBy together.
    const bool ok = hooks.sort ? hooks.sort(column, order) : runSortDialog(&grid, titlesOf(grid), column, order);
    if (ok)
        grid.sortBy(column, order);
}

}  // namespace widgets
