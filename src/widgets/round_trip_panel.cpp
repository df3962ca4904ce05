#include "widgets/round_trip_panel.h"

#include "db/field_formats.h"
#include "widgets/cut_mark.h"
#include "widgets/data_source.h"
#include "widgets/db_grid.h"
#include "widgets/prompts.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>  // the grid keeps a QPointer to its editor
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace widgets {

namespace {

// The verdict and, where a digit differs, the source text with that digit
// in brackets: the same words and mark as the report's.
struct StepLine {
    QString label, text, verdict, marked;
};

// Every number the strip shows is written with the locale's separators:
// `text` and `source` come that way.
StepLine stepLine(const QString& label, const std::string& text, const roundtrip::Verdict& verdict,
                  const std::string& source, const numeric::FormatSettings& fs)
{
    StepLine line{label, qs(text), qs(roundtrip::describe(verdict, fs)), {}};
    if (verdict.firstDifference)
        line.marked = qs(roundtrip::markPlace(source, *verdict.firstDifference, fs));
    return line;
}

QString maskNote(const std::string& mask)
{
    return mask.empty() ? QStringLiteral(" (no mask)") : QStringLiteral(" (") + qs(mask) + QStringLiteral(")");
}

// A verdict in a word or two, for a line with little room: what happened,
// not by how much.
QString shortVerdict(const roundtrip::Verdict& verdict)
{
    using Kind = roundtrip::Verdict::Kind;
    switch (verdict.kind) {
    case Kind::Exact: return RoundTripPanel::tr("exact");
    case Kind::Null: return QStringLiteral("NULL");
    case Kind::BeyondDoubleRange: return RoundTripPanel::tr("beyond range");
    case Kind::BelowDoubleRange: return RoundTripPanel::tr("below range");
    case Kind::Rounded: return RoundTripPanel::tr("rounded");
    case Kind::DigitsLost: return RoundTripPanel::tr("digits lost");
    case Kind::NoNumber: return RoundTripPanel::tr("no number");
    case Kind::Refused: return RoundTripPanel::tr("refused");
    }
    return {};
}

QString html(const QString& text)
{
    // the bracketed digit stands out; everything else as it is
    QString escaped = text.toHtmlEscaped();
    const int open = escaped.indexOf(QLatin1Char('['));
    const int close = open >= 0 ? escaped.indexOf(QLatin1Char(']'), open) : -1;
    if (close > open)
        escaped = escaped.left(open) + QStringLiteral("<b style=\"color:#c00000\">")
            + escaped.mid(open, close - open + 1) + QStringLiteral("</b>") + escaped.mid(close + 1);
    return escaped;
}

}  // namespace

RoundTripPanel::RoundTripPanel(QWidget* parent)
    : QFrame(parent),
      toggle_(new QToolButton(this)),
      line_(new QLabel(this)),
      detailsPopup_(new QFrame(this, Qt::Popup)),
      details_(new QLabel(detailsPopup_))
{
    setFrameShape(QFrame::StyledPanel);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    // its toggle takes the focus for it, but the bus lists the panel too
    setAccessibleName(tr("Round trip"));
    setAccessibleDescription(tr("The current cell's round trip: its line, and the arrow that opens every step"));
    toggle_->setCheckable(true);
    toggle_->setArrowType(Qt::RightArrow);
    toggle_->setAutoRaise(true);
    toggle_->setToolTip(tr("Show every step of the round trip"));
    toggle_->setAccessibleName(tr("Round trip details"));
    line_->setObjectName("summary");
    line_->setAccessibleDescription(
        tr("Round trip of the current cell: how the field, the display and the edit keep the stored value"));
    line_->setTextFormat(Qt::RichText);  // the cut mark has the colour it has in the edits
    line_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // a long line is cut, not widened
    line_->installEventFilter(this);
    // the panel's place in the window's tab order is its toggle's
    setFocusProxy(toggle_);
    setFocusPolicy(toggle_->focusPolicy());
    details_->setTextFormat(Qt::RichText);
    details_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    details_->setAccessibleName(tr("Round trip steps"));
    details_->setAccessibleDescription(tr("Every step of the round trip of the current cell, one a line"));
    detailsPopup_->setFrameShape(QFrame::StyledPanel);
    // the click that closes it must not reopen it through the toggle
    detailsPopup_->setAttribute(Qt::WA_NoMouseReplay);
    detailsPopup_->installEventFilter(this);
    auto* popupLayout = new QVBoxLayout(detailsPopup_);
    popupLayout->setContentsMargins(6, 4, 6, 4);
    popupLayout->addWidget(details_);

    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(4, 1, 4, 1);
    line->addWidget(toggle_);
    line->addWidget(line_, 1);
    connect(toggle_, &QToolButton::toggled, this, &RoundTripPanel::setExpanded);
    showMessage(tr("Round trip: no open query"));
}

RoundTripPanel::~RoundTripPanel() = default;

void RoundTripPanel::setDataSource(DataSource* source)
{
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) {
        connect(source_, &DataSource::dataEvent, this, &RoundTripPanel::onDataEvent);
        connect(source_, &DataSource::dataSetReplaced, this, &RoundTripPanel::inspect);
    }
    inspect();
}

void RoundTripPanel::followGrid(DBGrid* grid)
{
    const auto follow = [this, grid = QPointer<DBGrid>(grid)] {
        const db::Field* field = grid ? grid->selectedField() : nullptr;
        setFieldName(field ? qs(field->fieldName()) : QString());
    };
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, follow);
    follow();
}

void RoundTripPanel::setFieldName(const QString& name)
{
    if (name == fieldName_)
        return;
    fieldName_ = name;
    inspect();
}

bool RoundTripPanel::expanded() const { return toggle_->isChecked(); }

void RoundTripPanel::setExpanded(bool expanded)
{
    toggle_->setChecked(expanded);
    toggle_->setArrowType(expanded ? Qt::UpArrow : Qt::RightArrow);
    const bool show = expanded && !detailsText_.isEmpty() && isVisible();
    if (show) {
        placeDetails();
        detailsPopup_->show();
    } else {
        detailsPopup_->hide();
    }
}

void RoundTripPanel::placeDetails()
{
    detailsPopup_->adjustSize();
    const QSize size(std::max(width(), detailsPopup_->width()), detailsPopup_->height());
    QPoint at = mapToGlobal(QPoint(0, -size.height()));
    if (at.y() < 0)
        at = mapToGlobal(QPoint(0, height()));  // no room above: below the line
    detailsPopup_->setGeometry(QRect(at, size));
}

bool RoundTripPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == line_ && event->type() == QEvent::Resize)
        fitSummary();
    // a click outside closes the table: the toggle follows
    if (watched == detailsPopup_ && event->type() == QEvent::Hide && toggle_->isChecked()) {
        toggle_->setChecked(false);
        toggle_->setArrowType(Qt::RightArrow);
    }
    return QFrame::eventFilter(watched, event);
}

QString RoundTripPanel::details() const { return detailsText_; }

void RoundTripPanel::onDataEvent(db::DataEvent event, const db::Field* field)
{
    switch (event) {
    case db::DataEvent::ActiveChanged: inspect(); break;
    case db::DataEvent::RecordChanged:
        // the grid moving the query and the query moving the grid both end here
        if (const db::Query* query = source_ ? source_->dataSet() : nullptr; !query || query->currentRow() != shownRow_)
            inspect();
        break;
    case db::DataEvent::DataSetChanged:  // posted, refreshed, inserted, deleted, cancelled
        inspect();
        break;
    case db::DataEvent::LayoutChanged:
        if (analysis_ && field && qs(field->fieldName()) == fieldName_)
            reanalyse();
        break;
    case db::DataEvent::FieldChanged:
        // the text typed into this cell starts its trip, once it is stored
        if (field && qs(field->fieldName()) == fieldName_ && source_ && source_->dataSet())
            typedRow_ = source_->dataSet()->currentRow();
        break;
    case db::DataEvent::StateChanged:
    case db::DataEvent::RowsAppended:
    case db::DataEvent::UpdateRecord: break;  // nothing is stored until the post
    }
}

void RoundTripPanel::inspect()
{
    analysis_.reset();
    db::Query* query = source_ ? source_->dataSet() : nullptr;
    shownRow_ = query && query->active() ? query->currentRow() : -1;
    if (!query || !query->active())
        return showMessage(tr("Round trip: no open query"));
    if (fieldName_.isEmpty())
        return showMessage(tr("Round trip: no current column"));
    const db::Field* field = query->findField(fieldName_.toStdString());
    if (!field || db::numericFormatsOf(*field).kind == numeric::FieldKind::None)
        return showMessage(tr("Round trip: %1 is not a numeric column").arg(fieldName_));
    if (query->currentRow() < 0)
        return showMessage(tr("Round trip: %1, no row").arg(fieldName_));
    if (query->state() == db::DataSetState::Insert)
        return showMessage(tr("Round trip: %1, a new row, not stored until it is posted").arg(fieldName_));
    try {
        roundtrip::StoredValues reader(*query, {field->fieldName()});
        const auto texts = reader.readCurrent();
        ++reads_;
        if (!texts)
            return showMessage(tr("Round trip: %1, a row without a key, not stored yet").arg(fieldName_));
        stored_ = texts->front();
    } catch (const std::exception& error) {
        return showMessage(tr("Round trip: the stored value of %1 could not be read: %2")
                               .arg(fieldName_, QString::fromUtf8(error.what())));
    }
    reanalyse();
}

void RoundTripPanel::reanalyse()
{
    const db::Query* query = source_ ? source_->dataSet() : nullptr;
    const db::Field* field = query ? query->findField(fieldName_.toStdString()) : nullptr;
    if (!field || !field->bound())
        return showMessage(tr("Round trip: no open query"));
    const auto& typed = field->lastTyped();
    analysis_ = roundtrip::analyseCell(*field, query->tableDescription().declaredType(field->fieldName()), stored_,
                                       numeric::defaultFormatSettings(),
                                       typed && typedRow_ == query->currentRow() ? &*typed : nullptr);
    render();
}

void RoundTripPanel::showMessage(const QString& message)
{
    summary_ = message;
    shorterSummaries_.clear();
    detailsText_.clear();
    details_->clear();
    detailsPopup_->hide();
    fitSummary();
}

void RoundTripPanel::fitSummary()
{
    // the whole line, else the first shorter one that fits, else the
    // shortest one cut at a word
    const QFontMetrics metrics = line_->fontMetrics();
    const int room = line_->contentsRect().width();
    QString line = summary_;
    for (const QString& shorter : shorterSummaries_) {
        if (metrics.horizontalAdvance(line) <= room)
            break;
        line = shorter;
    }
    const QString shown = CutMark::cutAtWord(line, metrics, room);
    const bool cut = shown != line;
    if (shown != shownSummary_) {
        shownSummary_ = shown;
        // rich text collapses runs of spaces: the line keeps its own
        QString html = QStringLiteral("<span style=\"white-space:pre\">")
            + (cut ? shown.chopped(1) : shown).toHtmlEscaped() + QStringLiteral("</span>");
        if (cut)
            html += QStringLiteral("<span style=\"color:%1\">%2</span>")
                        .arg(CutMark::markColor(line_->palette()).name(), CutMark::mark());
        line_->setText(html);
    }
    const QString steps = detailsText_.trimmed();
    line_->setToolTip(shown != summary_ ? summary_ + (steps.isEmpty() ? QString() : QStringLiteral("\n\n") + steps)
                                        : steps);
    line_->setAccessibleName(summary_);
}

void RoundTripPanel::render()
{
    const roundtrip::CellAnalysis& a = *analysis_;
    const numeric::FormatSettings& fs = numeric::defaultFormatSettings();
    // the engine's and the double's texts come with '.': shown with the
    // locale's separator, as the masks' texts beside them
    const auto local = [&](const std::string& text) { return roundtrip::withDecimalSeparator(text, fs); };
    const auto empty = [&](const std::string& text) { return text.empty() ? QStringLiteral("NULL") : qs(local(text)); };
    // verdicts first: they answer the question; the texts are in the table
    const QString typed
        = a.typed ? tr("typed %1 %2 \u00B7 ").arg(qs(*a.typed), qs(roundtrip::describe(a.typedStep, fs))) : QString();
    summary_
        = tr("%1 %2: %7field %3 \u00B7 display %4 \u00B7 edit %5 \u00B7 stored %6")
              .arg(qs(a.column), qs(a.typeName), qs(roundtrip::describe(a.field, fs)),
                   qs(roundtrip::describe(a.display, fs)), qs(roundtrip::describe(a.edit, fs)), empty(a.stored), typed);
    // Where the line has too little room, the verdicts stay: the stored
    // text goes first (the table shows it), then the type, then how much a
    // step changed the value, then the column (the grid's current one).
    // what the typing became is a verdict too
    const QString typedVerdict
        = a.typed ? tr("typed %1 \u00B7 ").arg(qs(roundtrip::describe(a.typedStep, fs))) : QString();
    const QString typedShortVerdict = a.typed ? tr("typed %1 \u00B7 ").arg(shortVerdict(a.typedStep)) : QString();
    const QString verdicts = typedVerdict
        + tr("field %1 \u00B7 display %2 \u00B7 edit %3")
              .arg(qs(roundtrip::describe(a.field, fs)), qs(roundtrip::describe(a.display, fs)),
                   qs(roundtrip::describe(a.edit, fs)));
    const QString shortVerdicts = typedShortVerdict
        + tr("field %1 \u00B7 display %2 \u00B7 edit %3")
              .arg(shortVerdict(a.field), shortVerdict(a.display), shortVerdict(a.edit));
    // last, the steps that changed the value, the exact ones left unsaid
    QStringList changed;
    if (a.typed && a.typedStep.kind != roundtrip::Verdict::Kind::Exact)
        changed << tr("typed") + QLatin1Char(' ') + shortVerdict(a.typedStep);
    for (const auto& [step, verdict] :
         {std::pair{tr("field"), &a.field}, std::pair{tr("display"), &a.display}, std::pair{tr("edit"), &a.edit}})
        if (verdict->kind != roundtrip::Verdict::Kind::Exact)
            changed << step + QLatin1Char(' ') + shortVerdict(*verdict);
    shorterSummaries_ = {tr("%1 %2: %3").arg(qs(a.column), qs(a.typeName), verdicts),
                         tr("%1: %2").arg(qs(a.column), verdicts),
                         verdicts,
                         tr("%1: %2").arg(qs(a.column), shortVerdicts),
                         shortVerdicts,
                         changed.isEmpty() ? tr("every step exact") : changed.join(QStringLiteral(" \u00B7 "))};

    const std::string stored = local(a.stored), fieldValue = local(a.fieldValue);
    std::vector<StepLine> lines;
    if (a.typed)
        lines.push_back(stepLine(tr("typed"), *a.typed, a.typedStep, *a.typed, fs));
    lines.push_back({tr("stored"), empty(a.stored), tr("the engine's own text"), {}});
    lines.push_back(stepLine(tr("field"), fieldValue, a.field, stored, fs));
    if (!a.binaryValue.empty())
        lines.push_back({tr("  binary"), qs(local(a.binaryValue)), tr("every digit of the double"), {}});
    lines.push_back(stepLine(tr("display") + maskNote(a.displayFormat), a.displayText, a.display, fieldValue, fs));
    lines.push_back(stepLine(tr("edit") + maskNote(a.editFormat), a.editText, a.edit, fieldValue, fs));

    detailsText_.clear();
    QString table = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\">");
    for (const StepLine& line : lines) {
        detailsText_ += line.label + QLatin1Char('\t') + line.text + QLatin1Char('\t') + line.verdict
            + (line.marked.isEmpty() ? QString() : QLatin1Char('\t') + line.marked) + QLatin1Char('\n');
        table += QStringLiteral("<tr><td>") + line.label.toHtmlEscaped() + QStringLiteral("&nbsp;&nbsp;</td><td>")
            + line.text.toHtmlEscaped() + QStringLiteral("&nbsp;&nbsp;</td><td>") + line.verdict.toHtmlEscaped()
            + QStringLiteral("&nbsp;&nbsp;</td><td>") + html(line.marked) + QStringLiteral("</td></tr>");
    }
    details_->setText(table + QStringLiteral("</table>"));
    fitSummary();
    if (detailsPopup_->isVisible())
        placeDetails();
}

}  // namespace widgets
