#pragma once
// The data grid: a table view on a query with in-place editing through the
// fields' parsers, the keystroke commands and dialogs users of data-aware
// grids expect, and the events the window's handlers hang on.

#include "widgets/grid_model.h"
#include "widgets/prompts.h"

#include <QColor>
#include <QKeySequence>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <optional>

class QLineEdit;
class QComboBox;

namespace widgets {

class GridDelegate;

class DBGrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(QColor focusColor READ focusColor WRITE setFocusColor)
    Q_PROPERTY(QColor selectedColor READ selectedColor WRITE setSelectedColor)
public:
    enum class Command {
        ShowFindDlg, ShowColumnsDlg, ShowFilterDlg, ShowSortDlg, ShowQuickFilter, HideQuickFilter,
        SelectAll, DeSelectAll, InvertSelection, OptimizeColumnsWidth, CopyCellValue,
    };

    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    void setDataSource(DataSource* source);
    DataSource* dataSource() const;
    // Widths are given at 144 pixels per inch and multiplied by scale.
    void setColumns(const QVector<GridColumn>& columns, double scale = 1.0);
    const QVector<GridColumn>& columns() const;

    // The field of the current column; nullptr without one.
    db::Field* selectedField() const;
    // The in-place editor's text and selection, 0-based in characters. With
    // no editor open: the current cell's edit text, wholly selected, since
    // a typed character would open the editor and replace it.
    QString inplaceEditorText() const;
    int inplaceSelStart() const;
    int inplaceSelLength() const;
    QLineEdit* inplaceEditor() const { return editor_; }

    // The query's row shown in a view row and back (-1 when there is none).
    int dataSetRow(int viewRow) const;
    int viewRow(int dataSetRow) const;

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
    // The dialogs' seams: each gets what the dialog would show, fills in the
    // user's answer and returns false for Cancel.
    void setFindHook(std::function<bool(QString& text)> hook) { findHook_ = std::move(hook); }
    void setColumnsHook(std::function<bool(QVector<bool>& visible)> hook) { columnsHook_ = std::move(hook); }
    void setFilterHook(std::function<bool(QVector<FilterCondition>& conditions)> hook) { filterHook_ = std::move(hook); }
    void setSortHook(std::function<bool(int& column, Qt::SortOrder& order)> hook) { sortHook_ = std::move(hook); }

signals:
    // After the current cell moved into another column.
    void colEnter();
    // Before a character typed into the grid or its editor is applied;
    // setting it to QChar() discards it. Connect directly.
    void keyPress(QChar& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void updateGeometries() override;

private:
    friend class GridDelegate;

    DataGridModel* gridModel() const { return model_; }
    db::Query* dataSet() const;
    void editorCreated(QLineEdit* editor, const QModelIndex& index);
    // The delegate's filter hands every event of the editor here first.
    bool editorEvent(QEvent* event);
    // Writes the editor's text into its field; false (message shown) when
    // the field refuses it.
    bool commitEditor();
    void commitFromDelegate();
    void closeEditorQuietly();
    void beginRowEdit();
    void syncCurrentFromDataSet();
    void moveDataSetTo(int viewRow);
    void setCurrentQuietly(const QModelIndex& index);
    void checkColumnEntered();
    void showError(const QString& message);
    void onFocusChanged(QWidget* old, QWidget* now);
    void insertRecord();
    void rebuildQuickFilter();
    // Number columns fit their widest shown text; -1 fits every column.
    void fitColumns(int column);
    void showFindDialog();
    void showColumnsDialog();
    void showFilterDialog();
    void showSortDialog();
    void applyFilter();

    DataGridModel* model_;
    GridFilter filter_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    GridDelegate* delegate_;
    QPointer<QLineEdit> editor_;
    QPersistentModelIndex editorIndex_;
    bool editorModified_ = false;
    const QKeyEvent* forwardedKey_ = nullptr;  // already offered to keyPress by the grid
    bool syncing_ = false;
    bool reportingError_ = false;
    int lastColumn_ = -1;
    const db::Field* lastEditedField_ = nullptr;
    QColor focusColor_ = Qt::red;
    QColor selectedColor_;
    QWidget* quickFilterBar_ = nullptr;
    QVector<QComboBox*> quickFilterBoxes_;
    bool geometryGuard_ = false;
    QVector<int> designWidths_;  // in pixels of the screen

    ErrorHook errorHook_;
    ConfirmHook confirmHook_;
    std::function<bool(QString&)> findHook_;
    std::function<bool(QVector<bool>&)> columnsHook_;
    std::function<bool(QVector<FilterCondition>&)> filterHook_;
    std::function<bool(int&, Qt::SortOrder&)> sortHook_;
};

}  // namespace widgets
