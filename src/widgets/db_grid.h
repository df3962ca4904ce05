#pragma once
// The data grid: a table view on a query with in-place editing through the
// fields' parsers, the keystroke commands and dialogs users of data-aware
// grids expect, and the events the window's handlers hang on.

#include "widgets/column_fit.h"
#include "widgets/grid_cell_editor.h"
#include "widgets/grid_dialogs.h"
#include "widgets/grid_model.h"
#include "widgets/prompts.h"
#include "widgets/rows_scroll_bar.h"

#include <QColor>
#include <QKeySequence>
#include <QPointer>
#include <QTableView>

#include <functional>

class QLineEdit;
class QComboBox;
class QScrollBar;

namespace widgets {

class QuickFilterBar;

class DBGrid : public QTableView, private GridKeyHook {
    Q_OBJECT
    Q_PROPERTY(QColor focusColor READ focusColor WRITE setFocusColor)
    Q_PROPERTY(QColor selectedColor READ selectedColor WRITE setSelectedColor)
public:
    enum class Command {
        ShowFindDlg,
        ShowColumnsDlg,
        ShowFilterDlg,
        ShowSortDlg,
        ShowQuickFilter,
        HideQuickFilter,
        SelectAll,
        DeSelectAll,
        InvertSelection,
        OptimizeColumnsWidth,
        CopyCellValue,
    };

    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    void setDataSource(DataSource* source);
    DataSource* dataSource() const;
    // Widths are given at 144 pixels per inch and multiplied by scale.
    void setColumns(const QVector<GridColumn>& columns, double scale = 1.0);
    const QVector<GridColumn>& columns() const;

    // The current cell's column; while the query's current row is outside
    // the window of rows the view holds, the column last entered (-1: none).
    int currentColumn() const;
    // The field of the current column; nullptr without one.
    db::Field* selectedField() const;
    // The in-place editor's text and selection, 0-based in characters. With
    // no editor open: the current cell's edit text, wholly selected, since
    // a typed character would open the editor and replace it.
    QString inplaceEditorText() const;
    int inplaceSelStart() const;
    int inplaceSelLength() const;
    QLineEdit* inplaceEditor() const;

    // The query's row shown in a view row and back (-1 when there is none:
    // the view shows a window of the rows, see RowWindow).
    int dataSetRow(int viewRow) const;
    int viewRow(int dataSetRow) const;
    // The most rows the view holds at once (tests show the window's moves on a few).
    void setWindowRows(int rows);
    // The scroll bar over every row of the query; the view's own one, hidden,
    // scrolls the window's rows.
    QScrollBar* rowsScrollBar() const { return rowsBar_; }

    // The keystroke table.
    static QKeySequence shortcut(Command command);
    void runCommand(Command command);

    // Case-insensitive, anywhere in the display text, from the row after
    // the current one on and round to it again; moves there when found.
    // Sorting, filtering and finding cover every row of the query, not
    // only those read so far: the query does them (see db::Query).
    bool findNext(const QString& text, int column);
    // On the fields' exact values; column -1 restores the query's order.
    void sortBy(int column, Qt::SortOrder order);
    int sortedColumn() const;
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    void setFilter(const QVector<FilterCondition>& conditions);
    const QVector<FilterCondition>& filter() const;
    void setQuickFilterVisible(bool visible);
    bool quickFilterVisible() const;
    // The text of one column's box in the quick filter row.
    void setQuickFilterText(int column, const QString& text);
    QComboBox* quickFilterBox(int column) const;
    void copyCellValue();
    void invertSelection();
    void optimizeColumnWidths();
    // Asks first; true when the record was deleted.
    bool deleteRecord();

    QColor focusColor() const { return focusColor_; }
    void setFocusColor(const QColor& color);
    QColor selectedColor() const { return selectedColor_; }
    void setSelectedColor(const QColor& color);

    void setErrorHook(ErrorHook hook) { errorHook_ = std::move(hook); }
    void setConfirmHook(ConfirmHook hook) { confirmHook_ = std::move(hook); }
    // The dialogs' seams (see GridDialogHooks).
    void setFindHook(std::function<bool(QString& text)> hook) { dialogHooks_.find = std::move(hook); }
    void setColumnsHook(std::function<bool(QVector<bool>& visible)> hook) { dialogHooks_.columns = std::move(hook); }
    void setFilterHook(std::function<bool(QVector<FilterCondition>& conditions)> hook)
    {
        dialogHooks_.filter = std::move(hook);
    }
    void setSortHook(std::function<bool(int& column, Qt::SortOrder& order)> hook)
    {
        dialogHooks_.sort = std::move(hook);
    }

signals:
    // After the current cell moved into another column.
    void colEnter();
    // Before a character typed into the grid or its editor is applied;
    // setting it to QChar() discards it. Connect directly.
    void keyPress(QChar& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    // The hints to the next and the previous item leave the grid (see Tab).
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void reset() override;
    void updateGeometries() override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) override;

private:
    db::Query* dataSet() const;
    void offerKey(QKeyEvent* event, const std::function<void(QKeyEvent*)>& apply) override;
    void editorOpened(GridCellEditor* editor);
    // Tab and Shift+Tab, with Ctrl or without, move the focus to the
    // window's next or previous control; false for any other key.
    bool leaveByTab(const QKeyEvent* key);
    void syncCurrentFromDataSet();
    // After the user moved the window: the current cell again, if its row
    // came back, without scrolling to it.
    void restoreCurrentCell();
    void moveDataSetTo(int viewRow);
    void setCurrentQuietly(const QModelIndex& index);
    void checkColumnEntered();
    void showError(const QString& message);
    void onFocusChanged(QWidget* old, QWidget* now);
    void insertRecord();
    void rebuildQuickFilter();
    void applyFilter();
    // Moves the window of rows (see RowWindow); false when the open
    // editor's row would leave it and its typing is refused.
    bool moveWindowTo(int first);
    bool showDataSetRow(int row);

    DataGridModel* model_;
    GridFilter filter_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    RowsScrollBar* rowsBar_ = nullptr;
    GridDelegate* delegate_;
    QPointer<GridCellEditor> editor_;
    bool syncing_ = false;  // the current cell follows the query, which needs no moving
    bool followingRemoval_ = false;  // the model takes away a row the query has removed
    int lastColumn_ = -1;
    QColor focusColor_ = Qt::red;
    QColor selectedColor_;
    QuickFilterBar* quickFilter_ = nullptr;
    bool placingQuickFilter_ = false;  // its margins ask for the geometries again
    ColumnFitter fitter_{*this};  // the designed widths, in pixels of the screen, are its minimums

    ErrorHook errorHook_;
    ConfirmHook confirmHook_;
    GridDialogHooks dialogHooks_;
};

}  // namespace widgets
