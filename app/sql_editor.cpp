/*
 * A QScintilla pane for SQL with UTF-8 text, the SQL lexer, five gutter margins, folding and a
 * green marker on each line an edit touches. Gutter widths are design pixels times a factor, while
 * the font stays in points. lines() and setLines() convert between the pane's text and a list of
 * lines; setLines clears the change marks, so freshly loaded text counts as unchanged.
 */
#include "sql_editor.h"

#include <Qsci/qscilexersql.h>

#include <QKeyEvent>

#include <cmath>

namespace {
// gutter parts at design resolution, left to right
enum Margin { Marks = 0, LineNumbers = 1, Changes = 2, Separator = 3, Folding = 4 };
// Indexed by Margin, so its order must follow the enum's.
constexpr int DesignMarginWidth[] = {36, 29, 6, 3, 15};
constexpr int FontPoints = 12;  // 24 pixels at the design resolution
}  // namespace

SqlEditor::SqlEditor(QWidget* parent) : QsciScintilla(parent), lexer_(new QsciLexerSQL(this))
{
    setUtf8(true);
    setLexer(lexer_);
    setMarginType(Marks, SymbolMargin);
    setMarginType(LineNumbers, NumberMargin);
    setMarginLineNumbers(LineNumbers, true);
    setMarginType(Changes, SymbolMargin);
    setMarginType(Separator, SymbolMarginColor);
    setMarginsBackgroundColor(palette().color(QPalette::Window));
    setFolding(BoxedTreeFoldStyle, Folding);
    // markerDefine returns the new marker's number. A negative one makes markChangedLines do
    // nothing.
    changeMarker_ = markerDefine(FullRectangle);
    setMarkerBackgroundColor(QColor(0, 160, 0), changeMarker_);
    // The Changes margin shows only the change marker; the Marks margin shows every other marker
    // in the mask, so no mark appears twice.
    setMarginMarkerMask(Changes, 1 << changeMarker_);
    setMarginMarkerMask(Marks, ~(1 << changeMarker_) & 0x01FFFFFF);
    setMarginMarkerMask(Separator, 0);
    connect(this, &QsciScintilla::SCN_MODIFIED, this, &SqlEditor::markChangedLines);
    // A factor of 1 gives the design widths until the owner rescales the pane.
    scaleFromDesign(1.0);
}

void SqlEditor::applyFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSize(FontPoints);  // points follow the screen's resolution by themselves
    lexer_->setDefaultFont(font);
    lexer_->setFont(font, -1);  // every style
    lexer_->setDefaultColor(Qt::black);
    setFont(font);
    setMarginsFont(font);
}

// Example: with a factor of 1.5, the 29-pixel line-number margin becomes lround(43.5) = 44 pixels.
// It is then widened further if two digits of the current font plus 4 pixels need more room.
void SqlEditor::scaleFromDesign(double factor)
{
    applyFont();
    for (int margin = Marks; margin <= Folding; ++margin)
        setMarginWidth(margin, static_cast<int>(std::lround(DesignMarginWidth[margin] * factor)));
    // line numbers: at least two digits
    setMarginWidth(
        LineNumbers,
        std::max(marginWidth(LineNumbers), QFontMetrics(font()).horizontalAdvance(QStringLiteral("00")) + 4));
}

void SqlEditor::keyPressEvent(QKeyEvent* event)
{
    // Tab indents here, so Ctrl+Tab is the way out, as in the grid; without
    // it the keyboard would stay caught in the pane
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && (event->modifiers() & Qt::ControlModifier)) {
        // Ctrl+Shift+Tab goes backwards, as Backtab does.
        const bool back = event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        QWidget::focusNextPrevChild(!back);
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

QStringList SqlEditor::lines() const
{
    QString all = text();
    all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // An empty pane gives no lines rather than one empty line; "a\n" gives two lines, the last of
    // them empty.
    if (all.isEmpty())
        return {};
    return all.split(QChar('\n'));
}

void SqlEditor::setLines(const QStringList& lines)
{
    setText(lines.join(QChar('\n')));
    // setText's insertion fires markChangedLines, so the marks it made are dropped here to leave
    // loaded text unmarked.
    markerDeleteAll(changeMarker_);
}

void SqlEditor::markChangedLines(int position, int modificationType, const char*, int, int linesAdded, int, int, int,
                                 int, int)
{
    if (!(modificationType & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT)) || changeMarker_ < 0)
        return;
    int line = 0, index = 0;
    lineIndexFromPosition(position, &line, &index);
    for (int l = line; l <= line + std::max(0, linesAdded); ++l)
        markerAdd(l, changeMarker_);
}
