// The precision map from the window: its button, its own window, the map
// of the live table, the probe under the mouse, and a map kept until what
// it was made of changes.

#include "window_fixture.h"

#include "widgets/db_grid.h"
#include "widgets/precision_map_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

class PrecisionMapWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        start();
    }
    widgets::PrecisionMapDialog& openMap()
    {
        window->BitBtnPrecisionMap->click();
        if (!window->PrecisionMapDialog1)
            throw std::runtime_error("no dialog");
        return *window->PrecisionMapDialog1;
    }
    static void waitForMap(widgets::PrecisionMapDialog& dialog)
    {
        QSignalSpy ready(&dialog, &widgets::PrecisionMapDialog::mapReady);
        ASSERT_TRUE(ready.wait(120000));
    }
    static const roundtrip::ColumnMap& column(const widgets::PrecisionMapDialog& dialog, const std::string& name)
    {
        for (const auto& column : dialog.map()->columns)
            if (column.column.name == name)
                return column;
        throw std::runtime_error("no column " + name);
    }
};

TEST_F(PrecisionMapWindowTest, TheButtonOpensTheLiveTablesMapInAWindowOfItsOwn)
{
    // a column type the default script does not have
    window->ZQueryInvItems.close();
    execOnDatabase("ALTER TABLE INVITEMS ALTER ITEMNUMERIC8 TYPE NUMERIC(30,10)");
    window->ZQueryInvItems.open();
    const QSize grid = window->RxDBGrid1->size();

    auto& dialog = openMap();
    EXPECT_TRUE(dialog.isWindow());
    EXPECT_TRUE(dialog.isVisible());
    if (dialog.computing())
        waitForMap(dialog);
    ASSERT_TRUE(dialog.map());
    EXPECT_EQ(dialog.map()->columns.size(), 8u);
    EXPECT_EQ(column(dialog, "ITEMNUMERIC8").column.type.name(), "NUMERIC(30,10)");
    EXPECT_EQ(column(dialog, "ITEMNUMERIC8").column.format.displayFormat, "###0.00###");
    EXPECT_EQ(window->RxDBGrid1->size(), grid);

    // the probe under the mouse, with its round trip as the report prints it
    const chart::PrecisionChart chart(*dialog.map(), dialog.view()->locale());
    const int numeric4 = 5;
    ASSERT_EQ(dialog.map()->columns[numeric4].column.name, "ITEMNUMERIC4");
    const QPointF at = chart.positionOf({numeric4, 100, false}, dialog.view()->rect());
    const QString tip = dialog.view()->toolTipAt(at.toPoint());
    EXPECT_TRUE(tip.contains(QLatin1String("ITEMNUMERIC4"))) << tip.toStdString();
    // DECIMAL(16,4) lies under it: both are told of
    EXPECT_TRUE(tip.contains(QLatin1String("ITEMDECIMAL4"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QLatin1String("first difference"))) << tip.toStdString();
}

TEST_F(PrecisionMapWindowTest, KeepsTheMapUntilAFormatChanges)
{
    auto& dialog = openMap();
    waitForMap(dialog);
    const roundtrip::PrecisionMap* first = dialog.map();
    dialog.close();
    openMap();
    EXPECT_FALSE(dialog.computing());
    EXPECT_EQ(dialog.map(), first);
    EXPECT_EQ(dialog.computations(), 1);

    window->EditItemnumeric4DisplayFormat->setText(QStringLiteral("#,##0.0000"));
    waitForMap(dialog);
    EXPECT_EQ(dialog.computations(), 2);
    for (const auto& point : column(dialog, "ITEMNUMERIC4").points)
        EXPECT_EQ(point.shownDigits, point.keptDigits) << point.typed;
}

TEST_F(PrecisionMapWindowTest, ComputesAgainAfterTheDatabaseIsCreatedAgain)
{
    auto& dialog = openMap();
    waitForMap(dialog);
    dialogs.answers = {Dialogs::Answer::Yes};
    window->BitBtnCreateDB->click();
    waitForMap(dialog);
    EXPECT_EQ(dialog.computations(), 2);
}

TEST_F(PrecisionMapWindowTest, WaitsForTheTableWhileTheQueryIsClosed)
{
    auto& dialog = openMap();
    waitForMap(dialog);
    // closed as Create Database closes it: the database may be half made
    window->ZQueryInvItems.close();
    QTest::qWait(800);
    EXPECT_EQ(dialog.computations(), 1);
    window->ZQueryInvItems.open();
    waitForMap(dialog);
    EXPECT_EQ(dialog.computations(), 2);
}

}  // namespace
