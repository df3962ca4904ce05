#include "widgets/cut_mark.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

using widgets::CutMark;

// A right-aligned box a dozen digits wide, as the bench's edits are.
class CutMarkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 80);
        box.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box.setFixedWidth(box.fontMetrics().horizontalAdvance(QString(12, '0')));
        other.move(0, 40);
        CutMark::install(&box);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        other.setFocus();
    }

    QWidget window;
    QLineEdit box{&window};
    QLineEdit other{&window};
};

TEST_F(CutMarkTest, AWideNumberShowsItsStartAndTheWholeTextAsTooltip)
{
    const QString wide = "-1234567890.1234567890123";
    box.setText(wide);
    EXPECT_TRUE(CutMark::isCut(box));
    EXPECT_EQ(box.cursorPosition(), 0) << "the edit scrolls to its caret: the sign and integer part";
    EXPECT_EQ(CutMark::toolTip(box), wide);
    EXPECT_EQ(box.text(), wide) << "the text itself is whole";

    box.setFocus();  // while editing, the caret goes where the user puts it
    box.end(false);
    EXPECT_EQ(box.cursorPosition(), wide.size());
    other.setFocus();
    EXPECT_EQ(box.cursorPosition(), 0);
    box.setText(wide + "9");
    EXPECT_EQ(box.cursorPosition(), 0);
}

TEST_F(CutMarkTest, ANumberThatFitsIsNotMarked)
{
    box.setToolTip("own tip");
    box.setText("12.5");
    EXPECT_FALSE(CutMark::isCut(box));
    EXPECT_EQ(CutMark::toolTip(box), "own tip");
}

// The mark never cuts a glyph: whatever the box's width and font size (12
// points at 96 and at 144 pixels per inch), a digit in front of the mark is
// whole or not there at all. Read from the picture: the mark is the
// highlight-coloured ink, a digit the dark grey one.
TEST(CutMarkPicture, OnlyWholeDigitsStandBeforeTheMark)
{
    const QString number = "99999999.9999";
    const auto markInk = [](QRgb p) { return qBlue(p) - qRed(p) > 40; };
    const auto digitInk = [](QRgb p) {
        return qRed(p) < 160 && qGreen(p) < 160 && qBlue(p) < 160 && std::abs(qBlue(p) - qRed(p)) < 30;
    };
    for (const int pixels : {16, 24}) {
        QWidget window;
        QLineEdit box(&window);
        QLineEdit other(&window);
        QFont font = box.font();
        font.setPixelSize(pixels);
        box.setFont(font);
        box.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        CutMark::install(&box);
        box.setText(number);
        window.resize(800, 200);
        other.move(0, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        other.setFocus();
        const QFontMetricsF metrics(box.fontMetrics());
        const int whole = int(metrics.horizontalAdvance(number));
        for (int width = whole / 2; width < whole; ++width) {
            box.setFixedWidth(width);
            QCoreApplication::processEvents();
            ASSERT_TRUE(CutMark::isCut(box)) << width;
            const QImage picture = box.grab().toImage();
            int markStart = picture.width();
            for (int x = 0; x < picture.width() && markStart == picture.width(); ++x)
                for (int y = 0; y < picture.height(); ++y)
                    if (markInk(picture.pixel(x, y))) {
                        markStart = x;
                        break;
                    }
            ASSERT_LT(markStart, picture.width()) << "no mark at width " << width;
            // where each digit was laid out, from the first one shown on
            int left = picture.width();
            for (int x = 0; x < markStart && left == picture.width(); ++x)
                for (int y = 0; y < picture.height(); ++y)
                    if (digitInk(picture.pixel(x, y))) {
                        left = x;
                        break;
                    }
            ASSERT_LT(left, markStart) << "no digit before the mark at width " << width;
            left -= int(metrics.leftBearing(number[0]));  // the ink starts after the glyph's bearing
            for (int i = 0; i < number.size(); ++i) {
                const qreal begin = left + metrics.horizontalAdvance(number.left(i));
                const qreal end = left + metrics.horizontalAdvance(number.left(i + 1));
                if (begin >= markStart || end <= markStart)
                    continue;  // after the mark, or whole before it
                // this glyph reaches under the mark: none of it may show
                for (int x = int(begin) + 1; x < markStart; ++x)
                    for (int y = 0; y < picture.height(); ++y)
                        ASSERT_FALSE(digitInk(picture.pixel(x, y)))
                            << "part of digit " << i + 1 << " before the mark at width " << width << ", " << pixels
                            << " px font, column " << x;
            }
        }
    }
}

// A line of words cut to a width: whole words and the mark, as long as
// they fit.
TEST(CutAtWord, KeepsTheWholeWordsThatFitAndMarksTheCut)
{
    const QFontMetrics metrics(QApplication::font());
    const QString mark = QStringLiteral("\u2026");
    const QString line = "ITEMNUMERIC4 NUMERIC(16,4): field exact \u00B7 display exact";
    const struct {
        const char* room;  // the width of this text, and of the mark if `andMark`
        bool andMark;
        QString shown;
    } cases[] = {
        {"ITEMNUMERIC4 NUMERIC(16,4): field exact \u00B7 display exact", false, line},  // fits: not cut
        {"ITEMNUMERIC4 NUMERIC(16,4): fi", true, "ITEMNUMERIC4 NUMERIC(16,4)" + mark},  // not mid-word
        {"ITEMNUMERIC4 NUMERIC(16,4): field", true, "ITEMNUMERIC4 NUMERIC(16,4): field" + mark},
        {"ITEMNUMERIC4 NUMERIC(16,4): field exact \u00B7 disp", true,
         "ITEMNUMERIC4 NUMERIC(16,4): field exact" + mark},  // no separator left hanging
        {"ITEMN", true, "ITEMN" + mark},  // a first word too long is cut inside
        {"", false, mark},
    };
    for (const auto& c : cases) {
        const QString room = QString::fromUtf8(c.room);
        const int width = metrics.horizontalAdvance(room) + (c.andMark ? metrics.horizontalAdvance(mark) : 0);
        const QString shown = CutMark::cutAtWord(line, metrics, width);
        EXPECT_EQ(shown.toStdString(), c.shown.toStdString()) << "room for: " << room.toStdString();
        if (shown != mark)
            EXPECT_LE(metrics.horizontalAdvance(shown), width) << room.toStdString();
    }
}

}  // namespace
