#pragma once
// A number wider than its box shows its start (sign, integer part,
// separator) and a mark where it is cut, never silently its tail; the
// whole text is in the box's tooltip, and in the box itself while the
// user edits.

#include <QObject>

class QColor;
class QFontMetrics;
class QLineEdit;
class QPalette;

namespace widgets {

class CutMark : public QObject {
    Q_OBJECT
public:
    // Watches the edit for as long as it lives.
    static void install(QLineEdit* edit);
    // Sets the text only when it differs: setting the same text again moves
    // the caret to the end, without a signal to bring it back.
    static void showText(QLineEdit& edit, const QString& text);
    // The edit's text is wider than the room it has.
    static bool isCut(const QLineEdit& edit);
    // What the edit's tooltip shows: the whole text when it is cut, else
    // its own tooltip.
    static QString toolTip(const QLineEdit& edit);
    // How many characters of a cut edit's text stay before the mark: whole
    // glyphs only, the mark in the room after them.
    static int keptLength(const QLineEdit& edit);

    // A line of words that a label shows: its whole words that fit `width`
    // with the mark after them, or the whole line when it fits. Separators
    // are not left hanging before the mark; a first word too long for the
    // width is cut inside.
    static QString cutAtWord(const QString& line, const QFontMetrics& metrics, int width);
    // The mark, and its colour, wherever a text is cut.
    static QString mark();
    static QColor markColor(const QPalette& palette);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CutMark(QLineEdit* edit);
    void paintMark(QLineEdit& edit) const;
};

}  // namespace widgets
