#pragma once
// The precision map in a window of its own: computed by a worker thread
// (it posts a few hundred rows to a scratch database), kept while nothing it
// depends on changes, computed again when a format, the number settings or
// the database change while it is shown or before it is shown again.

#include "chart/precision_chart.h"
#include "numeric/format_settings.h"
#include "roundtrip/precision_map.h"

#include <QDialog>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;
class QThread;
class QTimer;

namespace widgets {

class DataSource;

// Everything the map depends on, read on the GUI thread: the worker gets a
// copy and never touches the window's settings.
struct PrecisionMapInput {
    std::string clientLibrary;
    std::vector<roundtrip::MapColumn> columns;
    numeric::FormatSettings formatSettings;

    bool sameAs(const PrecisionMapInput& other) const;
};

// The chart, with the probe and its round trip in a tooltip under the mouse.
class PrecisionMapView : public QWidget {
    Q_OBJECT
public:
    explicit PrecisionMapView(QWidget* parent = nullptr);
    void setMap(std::shared_ptr<const roundtrip::PrecisionMap> map);
    // The tooltip's text for a position, empty where no point is near.
    QString toolTipAt(const QPoint& position) const;
    // The chart of the map shown (nullptr before there is one), and how
    // often the map was replaced: a screen reader's items of the chart's
    // columns are made again for each.
    const chart::PrecisionChart* chart() const { return chart_.get(); }
    int mapGeneration() const { return mapGeneration_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::shared_ptr<const roundtrip::PrecisionMap> map_;
    std::unique_ptr<chart::PrecisionChart> chart_;
    std::optional<chart::ChartPoint> hovered_;
    int mapGeneration_ = 0;
};

class PrecisionMapDialog : public QDialog {
    Q_OBJECT
public:
    using InputSource = std::function<PrecisionMapInput()>;
    // `source` is asked for the current input whenever the map may be stale;
    // `dataSource`'s format changes and reopenings make it so.
    PrecisionMapDialog(InputSource source, DataSource* dataSource, QWidget* parent = nullptr);
    ~PrecisionMapDialog() override;

    // Shows the dialog with the cached map, or computes a new one.
    void showMap();
    bool computing() const { return worker_ != nullptr; }
    // The map shown; nullptr before the first one is computed.
    const roundtrip::PrecisionMap* map() const { return map_.get(); }
    PrecisionMapView* view() const { return view_; }
    // How many maps were computed (for the cache's tests).
    int computations() const { return computations_; }

signals:
    void mapReady();

private:
    // Computes the map again unless the input is what the cached map was made of.
    void refresh();
    void start(PrecisionMapInput input);
    void stopWorker();
    void finished(int generation, std::shared_ptr<const roundtrip::PrecisionMap> map, QString error);

    InputSource source_;
    PrecisionMapView* view_;
    QLabel* status_;
    QProgressBar* progress_;
    QTimer* settle_;
    QThread* worker_ = nullptr;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::optional<PrecisionMapInput> cachedInput_;  // what map_ (or the running worker) is made of
    std::shared_ptr<const roundtrip::PrecisionMap> map_;
    int generation_ = 0;
    int computations_ = 0;
};

}  // namespace widgets
