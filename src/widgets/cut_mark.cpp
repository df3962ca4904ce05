#include "widgets/cut_mark.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace widgets {

namespace {

const QString Ellipsis = QStringLiteral("\u2026");

// The line edit keeps this much space on each side of its text.
constexpr int InnerMargin = 2;

QRect textArea(const QLineEdit& edit)
{
    const int frame = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit) : 0;
    const QMargins margins = edit.textMargins();
    return edit.contentsRect().adjusted(frame + margins.left() + InnerMargin, frame + margins.top(),
                                        -(frame + margins.right() + InnerMargin), -(frame + margins.bottom()));
}

}  // namespace

CutMark::CutMark(QLineEdit* edit) : QObject(edit) { }

void CutMark::install(QLineEdit* edit)
{
    auto* mark = new CutMark(edit);
    edit->installEventFilter(mark);
    // a new text puts the caret at its end, and the edit scrolls to the
    // caret: away from the integer part
    connect(edit, &QLineEdit::textChanged, mark, [edit] {
        if (!edit->hasFocus())
            edit->setCursorPosition(0);
    });
    edit->setCursorPosition(0);
}

void CutMark::showText(QLineEdit& edit, const QString& text)
{
    if (edit.text() != text)
        edit.setText(text);
}

bool CutMark::isCut(const QLineEdit& edit)
{
    return edit.fontMetrics().horizontalAdvance(edit.displayText()) > textArea(edit).width();
}

QString CutMark::toolTip(const QLineEdit& edit) { return isCut(edit) ? edit.displayText() : edit.toolTip(); }

QString CutMark::mark() { return Ellipsis; }

QColor CutMark::markColor(const QPalette& palette) { return palette.color(QPalette::Highlight); }

QString CutMark::cutAtWord(const QString& line, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(line) <= width)
        return line;
    const int room = width - metrics.horizontalAdvance(Ellipsis);
    // "field exact · display": the cut goes before "·", not after it
    const auto hangs = [](QChar c) { return c.isSpace() || c.category() == QChar::Punctuation_Other; };
    QString kept;
    for (qsizetype end = line.indexOf(QLatin1Char(' ')); end > 0; end = line.indexOf(QLatin1Char(' '), end + 1)) {
        qsizetype last = end;
        while (last > 0 && hangs(line[last - 1]))
            --last;
        const QString words = line.left(last);
        if (metrics.horizontalAdvance(words) > room)
            break;
        kept = words;
    }
    if (kept.isEmpty()) {
        // not even the first word fits: as much of it as does
        qsizetype size = 0;
        while (size < line.size() && metrics.horizontalAdvance(line.left(size + 1)) <= room)
            ++size;
        kept = line.left(size);
    }
    return kept + Ellipsis;
}

bool CutMark::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit)
        return false;
    switch (event->type()) {
    case QEvent::FocusOut: edit->setCursorPosition(0); return false;
    case QEvent::Paint:
        if (edit->hasFocus() || !isCut(*edit))
            return false;
        // the edit paints itself first, the mark goes over its cut end
        static_cast<QObject*>(edit)->event(event);
        paintMark(*edit);
        return true;
    case QEvent::ToolTip: {
        const QString tip = toolTip(*edit);
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, edit);
        return true;
    }
    default: return false;
    }
}

int CutMark::keptLength(const QLineEdit& edit)
{
    const QString text = edit.displayText();
    const QFontMetricsF metrics(edit.fontMetrics());
    // the mark and a pixel either side of it, so that it never touches a digit
    const qreal room = textArea(edit).width() - metrics.horizontalAdvance(Ellipsis) - 2;
    // whole glyphs only: a digit cut in half reads as another digit
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
        if (std::ceil(metrics.horizontalAdvance(text.left(end))) > room)
            break;
        kept = end;
    }
    return int(kept);
}

void CutMark::paintMark(QLineEdit& edit) const
{
    // the edit shows a cut text from its start (the caret is at 0): the
    // kept glyphs begin at the text area's left edge
    const QRect area = textArea(edit);
    const QFontMetricsF metrics(edit.fontMetrics());
    const int keptEnd
        = area.left() + int(std::ceil(metrics.horizontalAdvance(edit.displayText().left(keptLength(edit)))));
    // everything after the kept glyphs goes, up to the frame
    const QRect blank(QPoint(keptEnd, area.top()), QPoint(area.right() + InnerMargin, area.bottom()));
    QPainter painter(&edit);
    painter.fillRect(blank, edit.palette().color(QPalette::Base));
    painter.setPen(markColor(edit.palette()));
    // the mark's first dot a pixel after the last glyph, whatever its bearing
    const int bearing = int(metrics.leftBearing(Ellipsis.front()));
    painter.drawText(blank.adjusted(1 - std::max(0, bearing), 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, Ellipsis);
}

}  // namespace widgets
