#pragma once
// A source pane for SQL scripts: SQL highlighting, a fixed-pitch font and a
// gutter of marks, line numbers, change markers, a separator and folding.

#include <Qsci/qsciscintilla.h>

#include <QStringList>

class QsciLexerSQL;

class SqlEditor : public QsciScintilla {
    Q_OBJECT
public:
    explicit SqlEditor(QWidget* parent = nullptr);

    // The pane's lines, as a script processor takes them.
    QStringList lines() const;
    void setLines(const QStringList& lines);

    // The highlighter; each pane has its own, set up alike.
    QsciLexerSQL* highlighter() const { return lexer_; }
    // Fonts and gutter are designed at 144 pixels per inch.
    void scaleFromDesign(double factor);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void markChangedLines(int position, int modificationType, const char* text, int length, int linesAdded, int line,
                          int foldNow, int foldPrev, int token, int annotationLinesAdded);
    void applyFont();

    QsciLexerSQL* lexer_;
    int changeMarker_ = -1;
};
