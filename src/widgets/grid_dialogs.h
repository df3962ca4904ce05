#pragma once
// The modal dialogs the grid's keystrokes open. Each fills in the user's
// answer and returns false for Cancel.

#include "widgets/grid_model.h"

#include <QStringList>

class QWidget;

namespace widgets {

bool runFindDialog(QWidget* parent, const QString& columnTitle, QString& text);
bool runColumnsDialog(QWidget* parent, const QStringList& titles, QVector<bool>& visible);
bool runFilterDialog(QWidget* parent, const QStringList& titles, QVector<FilterCondition>& conditions);
bool runSortDialog(QWidget* parent, const QStringList& titles, int& column, Qt::SortOrder& order);

}  // namespace widgets
