#pragma once
// The round-trip inspector: for the grid's current cell of a numeric
// column, what the engine stores, what the field holds, what the masks show
// and what each step did, in one line that expands into a table on demand.
// The table opens over the window, above the line, so the line fits a
// button bar and costs the grid no height.
// It reads the stored value only when the current cell changes or the rows
// are written or read again: scrolling costs nothing.

#include "roundtrip/cell_analysis.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class QLabel;
class QToolButton;

namespace db {
class Field;
}

namespace widgets {

class DataSource;
class DBGrid;

class RoundTripPanel : public QFrame {
    Q_OBJECT
public:
    explicit RoundTripPanel(QWidget* parent = nullptr);
    ~RoundTripPanel() override;

    void setDataSource(DataSource* source);
    // Follows the grid's current column; the row comes from the data source.
    void followGrid(DBGrid* grid);
    // The column to inspect, by field name; empty for none.
    void setFieldName(const QString& name);
    const QString& fieldName() const { return fieldName_; }

    bool expanded() const;
    void setExpanded(bool expanded);

    // The current cell's analysis; empty when there is nothing to analyse
    // (no open query, no row, a new row not yet posted, a column that is
    // not numeric, or a failed read: summary() then says which).
    const std::optional<roundtrip::CellAnalysis>& analysis() const { return analysis_; }
    // The whole line, and what the line shows of it in the room it has:
    // the whole line, or the first shorter one that fits (the verdicts
    // stay, the stored text, the type and the amounts go), or the shortest
    // one's whole words and the cut mark.
    QString summary() const { return summary_; }
    QString shownSummary() const { return shownSummary_; }
    // The expanded table as plain text, one step a line.
    QString details() const;
    // How often the stored value has been read.
    int reads() const { return reads_; }

private:
    void onDataEvent(db::DataEvent event, const db::Field* field);
    // Reads the stored value of the current cell and shows its analysis.
    void inspect();
    // Shows the analysis again from the last stored text: masks changed.
    void reanalyse();
    void showMessage(const QString& message);
    void render();
    // Shows the summary in the line's room; the whole of it stays in the
    // tooltip and in what a screen reader reads.
    void fitSummary();
    void placeDetails();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<DataSource> source_;  // the window may let it go before its children
    QString fieldName_;
    int shownRow_ = -1;
    int typedRow_ = -1;  // the row whose cell was typed into last
    std::string stored_;
    std::optional<roundtrip::CellAnalysis> analysis_;
    int reads_ = 0;

    QString summary_, shownSummary_;
    QStringList shorterSummaries_;  // shorter each, the verdicts kept
    QToolButton* toggle_;
    QLabel* line_;
    QFrame* detailsPopup_;  // a window of its own: the line's height stays
    QLabel* details_;
    QString detailsText_;
};

}  // namespace widgets
