#pragma once
// The scroll bar over every row of a grid's query. It stands where the
// view's own one would; that one, hidden, goes on scrolling the rows of the
// model's window (wheel, keys, the current cell kept in view). This one shows
// where those rows stand among all of them, and has the window moved when it
// is dragged past the window or the view scrolls near the window's edge.

#include <QScrollBar>

#include <functional>

class QTableView;

namespace widgets {

class DataGridModel;

class RowsScrollBar : public QScrollBar {
    Q_OBJECT
public:
    // `moveWindow(first)` moves the model's window to start at query row
    // `first`, and is false when the grid keeps the rows it has.
    RowsScrollBar(QTableView* view, const DataGridModel* model, std::function<bool(int first)> moveWindow);

    // Shows the window's place and the view's scrolling in it.
    void showWindow();

private:
    void scrollTo(int top);
    void followScrolledRows();
    // The window around the rows in view from `top` on, the view showing them.
    bool centreOn(int top);

    QTableView* view_;
    const DataGridModel* model_;
    std::function<bool(int first)> moveWindow_;
    bool centring_ = false;  // a move of the window waits for the view's scrolling to end
};

}  // namespace widgets
