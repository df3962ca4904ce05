#include "widget_fixture.h"
#include "widgets/db_calc_edit.h"
#include "widgets/db_curr_edit.h"

namespace {

class DataLinkTest : public widgets_testing::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        for (QWidget* w : controls()) {
            EXPECT_FALSE(w->isEnabled());  // laid out disabled
        }
        curr.setDataSource(&source);
        calc.setDataSource(&source);
        curr.setDataField("ITEMDECIMAL4");
        calc.setDataField("ITEMDECIMAL4");
    }
    std::vector<QWidget*> controls() { return {&curr, &calc}; }
    void expectEnabled(bool enabled, const char* when)
    {
        for (QWidget* w : controls())
            EXPECT_EQ(w->isEnabled(), enabled) << when << " " << w->metaObject()->className();
    }

    widgets::DBCurrEdit curr;
    widgets::DBCalcEdit calc;
};

TEST_F(DataLinkTest, ControlsEnableThemselvesOnlyForAWritableFieldOfAnOpenDataSet)
{
    expectEnabled(false, "closed");
    openWithRows();
    expectEnabled(true, "open");
    EXPECT_EQ(curr.text(), "10.25");
    EXPECT_EQ(calc.text(), "10.25");

    curr.setDataField("NOSUCHFIELD");
    calc.setDataField("NOSUCHFIELD");
    expectEnabled(false, "unknown field");
    curr.setDataField("ITEMNUMERIC4");
    calc.setDataField("ITEMNUMERIC4");
    expectEnabled(true, "known field");

    fields.ITEMNUMERIC4->setReadOnly(true);
    query.refresh();
    expectEnabled(false, "read-only field");
    fields.ITEMNUMERIC4->setReadOnly(false);
    query.refresh();
    expectEnabled(true, "writable again");

    query.close();
    expectEnabled(false, "closed again");
    EXPECT_EQ(curr.text(), "");
    EXPECT_EQ(calc.text(), "0");
    query.open();
    expectEnabled(true, "reopened");

    source.setDataSet(nullptr);
    expectEnabled(false, "no dataset");
}

TEST_F(DataLinkTest, EveryBoundControlFollowsTheRowAndTheValue)
{
    openWithRows();
    query.next();
    EXPECT_EQ(curr.text(), "3.00");
    EXPECT_EQ(calc.text(), "3");
    query.edit();
    fields.ITEMDECIMAL4->setText("4.5");
    EXPECT_EQ(curr.text(), "4.50");
    EXPECT_EQ(calc.text(), "4.5");
    query.cancel();
    EXPECT_EQ(curr.text(), "3.00");
}

}  // namespace
