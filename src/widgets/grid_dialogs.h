#pragma once
// The modal dialogs the grid's keystrokes open, and what the grid does
// with the user's answer.

#include "widgets/grid_model.h"

#include <functional>

namespace widgets {

class DBGrid;

// The dialogs' seams: each hook gets what its dialog would show, fills in
// the user's answer and returns false for Cancel. Without a hook the
// dialog itself runs.
struct GridDialogHooks {
    std::function<bool(QString& text)> find;
    std::function<bool(QVector<bool>& visible)> columns;
    std::function<bool(QVector<FilterCondition>& conditions)> filter;
    std::function<bool(int& column, Qt::SortOrder& order)> sort;
};

// Finds the answer in the current column, from the row after the current one.
void showFindDialog(DBGrid& grid, const GridDialogHooks& hooks);
void showColumnsDialog(DBGrid& grid, const GridDialogHooks& hooks);
void showFilterDialog(DBGrid& grid, const GridDialogHooks& hooks);
void showSortDialog(DBGrid& grid, const GridDialogHooks& hooks);

}  // namespace widgets
