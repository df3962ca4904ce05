/*
 * Shows a precision map in a non-modal dialog, computed on a worker thread from input that a
 * source callback provides. refresh reads the input and skips work when it equals the cached
 * input; start stops any running worker, bumps a generation and launches a QThread whose progress
 * and result come back through queued calls, which are dropped when their generation is no longer
 * current. Data source events restart a single-shot settle timer, so a burst of changes leads to
 * one computation. The view draws the chart, rings the point under the mouse with a tooltip, and
 * reports the chart to accessibility with one child item per column, rebuilt whenever the view's
 * map generation changes.
 */
#include "widgets/precision_map_dialog.h"

#include "db/query.h"
#include "widgets/data_source.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>

namespace widgets {

namespace {

// In pixels around the mouse, for finding chart points both for the ring and for the tooltip.
constexpr qreal HoverRadius = 8;

// What a screen reader finds of the chart: the chart itself (its name and
// what it shows) and one item a column, whose description reads the
// column's digits by magnitude. The items have no widget of their own, so
// they are registered with the accessibility cache as Qt's own table cells
// are, and made again whenever the map is replaced.
class ColumnItemAccessible : public QAccessibleInterface {
public:
    // The generation ties the item to the map it was made for.
    ColumnItemAccessible(PrecisionMapView* view, int generation, int column)
        : view_(view),
          generation_(generation),
          column_(column)
    {
    }
    // The item stays valid only while the view exists, its map has not been replaced and the
    // column is still in range.
    bool isValid() const override
    {
        return view_ && view_->mapGeneration() == generation_ && view_->chart()
            && column_ < view_->chart()->columnCount();
    }
    // No QObject backs the item.
    QObject* object() const override { return nullptr; }
    // The native window of the view's top-level widget.
    QWindow* window() const override { return view_ && view_->window() ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name: return view_->chart()->columnName(column_);
        case QAccessible::Description: return view_->chart()->columnReading(column_);
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override { }
    // An item has no geometry of its own, so it reports the view's whole rectangle in global
    // coordinates.
    QRect rect() const override { return view_ ? QRect(view_->mapToGlobal(QPoint(0, 0)), view_->size()) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        // Follows the view's visibility; a deleted view counts as invisible.
        state.invisible = !view_ || !view_->isVisible();
        return state;
    }
    int column() const { return column_; }

private:
    QPointer<PrecisionMapView> view_;
    int generation_, column_;
};

class MapViewAccessible : public QAccessibleWidget {
public:
    // The view is reported with the Chart role.
    explicit MapViewAccessible(PrecisionMapView* view) : QAccessibleWidget(view, QAccessible::Chart) { }
    // Unregisters the column items so the accessibility cache does not keep them after the view.
    ~MapViewAccessible() override { forgetItems(); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: return chart::PrecisionChart::title();
        case QAccessible::Description:
            // Without a chart the description tells that the columns follow once the map is ready.
            return view()->chart() ? view()->chart()->summary()
                                   : PrecisionMapDialog::tr("The map is being computed: its columns follow when it is "
                                                            "ready");
        default: return QAccessibleWidget::text(t);
        }
    }
    // Every child query first rebuilds the items if the map changed since they were made.
    int childCount() const override
    {
        syncItems();
        return static_cast<int>(items_.size());
    }
    QAccessibleInterface* child(int index) const override
    {
        syncItems();
        // Items are held as cache ids; the interface is looked up by id.
        return index >= 0 && index < items_.size() ? QAccessible::accessibleInterface(items_[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        syncItems();
        for (qsizetype i = 0; i < items_.size(); ++i)
            if (QAccessible::accessibleInterface(items_[i]) == child)
                return static_cast<int>(i);
        return -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

private:
    PrecisionMapView* view() const { return static_cast<PrecisionMapView*>(widget()); }
    void syncItems() const
    {
        // Items made for the current map generation are reused.
        if (generation_ == view()->mapGeneration())
            return;
        forgetItems();
        generation_ = view()->mapGeneration();
        const int columns = view()->chart() ? view()->chart()->columnCount() : 0;
        for (int c = 0; c < columns; ++c)
            items_ << QAccessible::registerAccessibleInterface(new ColumnItemAccessible(view(), generation_, c));
    }
    void forgetItems() const
    {
        for (const QAccessible::Id id : std::as_const(items_))
            QAccessible::deleteAccessibleInterface(id);
        items_.clear();
    }

    // Mutable because the items are rebuilt from the const child queries.
    mutable QList<QAccessible::Id> items_;
    mutable int generation_ = -1;
};

QAccessibleInterface* mapViewAccessible(const QString& className, QObject* object)
{
    // Only the view's class gets this interface; nullptr lets Qt pick the interface for any other
    // object.
    if (className == QLatin1String("widgets::PrecisionMapView") && object && object->isWidgetType())
        return new MapViewAccessible(static_cast<PrecisionMapView*>(object));
    return nullptr;
}

}  // namespace

bool PrecisionMapInput::sameAs(const PrecisionMapInput& other) const
{
    // Only these five format settings take part in the comparison.
    const auto settings = [](const numeric::FormatSettings& fs) {
        return std::tie(fs.decimalSeparator, fs.thousandSeparator, fs.currencyString, fs.currencyFormat,
                        fs.currencyDecimals);
    };
    return clientLibrary == other.clientLibrary && columns == other.columns
        && settings(formatSettings) == settings(other.formatSettings);
}

// ---------------------------------------------------------------- the view

PrecisionMapView::PrecisionMapView(QWidget* parent) : QWidget(parent)
{
    // A function-local static runs once, so the factory is installed the first time a view is
    // built.
    static const bool readable = [] {
        QAccessible::installFactory(mapViewAccessible);
        return true;
    }();
    Q_UNUSED(readable);
    // Tab stops here, so that a screen reader tells what the chart shows
    setFocusPolicy(Qt::StrongFocus);
    // Tracking delivers mouse moves without a pressed button, which the hover ring and tooltip
    // need.
    setMouseTracking(true);
    setMinimumSize(640, 420);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PrecisionMapView::setMap(std::shared_ptr<const roundtrip::PrecisionMap> map)
{
    map_ = std::move(map);
    // A null map leaves no chart, and the view then paints only its background.
    chart_ = map_ ? std::make_unique<chart::PrecisionChart>(*map_, locale()) : nullptr;
    hovered_.reset();
    // Makes every registered column item invalid, so the accessible interface rebuilds its items
    // on the next query.
    ++mapGeneration_;
    update();
    // Screen readers are told the description and the set of children changed.
    QAccessibleEvent described(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&described);
    QAccessibleEvent reordered(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&reordered);
}

QString PrecisionMapView::toolTipAt(const QPoint& position) const
{
    if (!chart_)
        return {};
    QStringList texts;
    // Every point within the hover radius is described, joined by rules.
    for (const chart::ChartPoint& point : chart_->pointsAt(position, rect(), HoverRadius))
        texts << chart_->describe(point);
    return texts.join(QStringLiteral("<hr>"));
}

void PrecisionMapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!chart_) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    chart_->paint(painter, rect());
    if (hovered_) {
        // ring the point the tooltip speaks of
        painter.setRenderHint(QPainter::Antialiasing);
        // The ring takes the hovered column's color, darkened.
        painter.setPen(QPen(chart::PrecisionChart::colorOf(hovered_->column).darker(140), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(chart_->positionOf(*hovered_, rect()), 5, 5);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame sits one pixel inside the view's edge.
        focus.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void PrecisionMapView::mouseMoveEvent(QMouseEvent* event)
{
    const auto point = chart_ ? chart_->pointAt(event->position(), rect(), HoverRadius) : std::nullopt;
    // A repaint happens only when the hovered point changes in column, point or shown value.
    if (point.has_value() != hovered_.has_value()
        || (point
            && (point->column != hovered_->column || point->point != hovered_->point
                || point->shown != hovered_->shown))) {
        hovered_ = point;
        update();
    }
    if (point)
        QToolTip::showText(event->globalPosition().toPoint(), toolTipAt(event->position().toPoint()), this);
    else
        QToolTip::hideText();
}

void PrecisionMapView::leaveEvent(QEvent*)
{
    // Leaving the view clears the ring and hides the tooltip.
    hovered_.reset();
    update();
    QToolTip::hideText();
}

// ---------------------------------------------------------------- the dialog

PrecisionMapDialog::PrecisionMapDialog(InputSource source, DataSource* dataSource, QWidget* parent)
    : QDialog(parent),
      source_(std::move(source))
{
    setWindowTitle(tr("Precision map: which column type keeps your digits"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    auto* statusRow = new QHBoxLayout;
    status_ = new QLabel(this);
    progress_ = new QProgressBar(this);
    progress_->setTextVisible(true);
    statusRow->addWidget(status_, 1);
    statusRow->addWidget(progress_);
    layout->addLayout(statusRow);
    view_ = new PrecisionMapView(this);
    layout->addWidget(view_, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // a format box changes at every keystroke: compute once the typing settles
    settle_ = new QTimer(this);
    settle_->setSingleShot(true);
    // Each restart of the timer waits another 400 milliseconds, so only the last change in a burst
    // computes.
    settle_->setInterval(400);
    connect(settle_, &QTimer::timeout, this, [this] {
        // A hidden dialog does not compute; the next showMap refreshes it.
        if (isVisible())
            refresh();
    });
    if (dataSource)
        connect(dataSource, &DataSource::dataEvent, this, [this, dataSource](db::DataEvent event, const db::Field*) {
            if (event == db::DataEvent::ActiveChanged) {
                // The database may be created again while the query is closed:
                // the map waits for the reopened table, never a half-made one.
                cachedInput_.reset();
                const db::Query* query = dataSource->dataSet();
                // An open query schedules a computation; a closed one cancels any pending one.
                if (query && query->active())
                    settle_->start();
                else
                    settle_->stop();
            } else if (event == db::DataEvent::LayoutChanged) {
                settle_->start();
            }
        });

    // The chart's export size plus room for the status row and buttons, shrunk to fit the screen.
    const QSize wanted = chart::PrecisionChart::exportSize() + QSize(24, 90);
    const QScreen* screen = parent ? parent->screen() : QApplication::primaryScreen();
    resize(screen ? wanted.boundedTo(screen->availableSize()) : wanted);
}

// The worker posts to this dialog, so it is stopped and joined before members are destroyed.
PrecisionMapDialog::~PrecisionMapDialog() { stopWorker(); }

void PrecisionMapDialog::showMap()
{
    show();
    raise();
    activateWindow();
    refresh();
}

void PrecisionMapDialog::refresh()
{
    PrecisionMapInput input;
    try {
        // A failing source is shown in the status line and leaves the map and cache as they are.
        input = source_();
    } catch (const std::exception& error) {
        status_->setText(tr("No map: %1").arg(QString::fromUtf8(error.what())));
        return;
    }
    // The cache is set when a computation starts, so a refresh while it runs does not start
    // another.
    if (cachedInput_ && cachedInput_->sameAs(input))
        return;  // shown, or on its way
    start(std::move(input));
}

void PrecisionMapDialog::stopWorker()
{
    if (!worker_)
        return;
    // The flag makes the worker's progress callback return false; wait then joins the thread.
    stop_->store(true);
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
}

void PrecisionMapDialog::start(PrecisionMapInput input)
{
    stopWorker();
    // Cached before the computation, as the input that is on its way.
    cachedInput_ = input;
    // Each run gets a new generation; queued calls from older runs compare against it and are
    // dropped.
    const int generation = ++generation_;
    ++computations_;
    // Each run has its own stop flag, captured by its worker.
    stop_ = std::make_shared<std::atomic<bool>>(false);
    status_->setText(tr("Typing %1 probe values into every numeric column and reading them back…")
                         .arg(locale().toString(static_cast<int>(roundtrip::probeValues().size()))));
    progress_->setRange(0, static_cast<int>(roundtrip::probeValues().size()));
    progress_->setValue(0);
    progress_->show();

    // the dialog outlives the worker: its destructor stops and waits for it
    PrecisionMapDialog* self = this;
    // The worker gets a copy of the input and the stop flag, and returns without posting a result
    // when stopped.
    worker_ = QThread::create([self, generation, stop = stop_, input = std::move(input)] {
        std::shared_ptr<const roundtrip::PrecisionMap> map;
        QString error;
        try {
            auto computed = roundtrip::computePrecisionMap(input.clientLibrary, input.columns, input.formatSettings,
                                                           [&](int done, int) {
                                                               if (stop->load())
                                                                   return false;
                                                               // Progress is applied on the dialog's thread, and
                                                               // only while this run's generation is still current.
                                                               QMetaObject::invokeMethod(
                                                                   self,
                                                                   [self, generation, done] {
                                                                       if (generation == self->generation_)
                                                                           self->progress_->setValue(done);
                                                                   },
                                                                   Qt::QueuedConnection);
                                                               return true;
                                                           });
            // An empty result means the computation was stopped, so nothing is posted.
            if (!computed)
                return;  // stopped: a newer map is on its way, or the dialog goes
            map = std::make_shared<const roundtrip::PrecisionMap>(std::move(*computed));
        } catch (const std::exception& caught) {
            // A failure leaves the map null and carries the exception's text.
            error = QString::fromUtf8(caught.what());
        }
        // Posted as the worker's last step, carrying either a map or an error.
        QMetaObject::invokeMethod(
            self, [self, generation, map, error] { self->finished(generation, map, error); }, Qt::QueuedConnection);
    });
    worker_->start();
}

void PrecisionMapDialog::finished(int generation, std::shared_ptr<const roundtrip::PrecisionMap> map, QString error)
{
    // A result from a replaced run is ignored.
    if (generation != generation_)
        return;
    if (worker_) {
        // The worker posted this call as its last step, so this only joins the ending thread.
        worker_->wait();
        delete worker_;
        worker_ = nullptr;
    }
    progress_->hide();
    if (!map) {
        cachedInput_.reset();  // try again next time
        status_->setText(tr("The map could not be computed: %1").arg(error));
        return;
    }
    map_ = std::move(map);
    status_->setText(tr("Hover over a point for the probe and its round trip."));
    // The view gets the new map, which also refreshes its accessible items; mapReady then
    // announces it.
    view_->setMap(map_);
    emit mapReady();
}

}  // namespace widgets
