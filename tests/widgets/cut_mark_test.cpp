#include "widgets/cut_mark.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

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
