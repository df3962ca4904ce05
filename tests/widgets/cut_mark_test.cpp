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

}  // namespace
