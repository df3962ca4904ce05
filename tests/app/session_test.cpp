#include "window_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QSplitter>

namespace {

QStringList linesOf(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

TEST_F(WindowTest, CloseWritesTheSixKeysInOrderAndNeverTouchesTestMax)
{
    start();
    stop();
    const QStringList lines = linesOf(QStringLiteral("numbench.max"));
    ASSERT_EQ(lines.size(), 7) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0], "[FormMain]");
    const QStringList keys = {"Form1_Height", "Form1_Left", "PanelSQL_Height", "Form1_Top", "Form1_Width",
                              "SynEditCreate_Width"};
    for (int i = 0; i < keys.size(); ++i) {
        EXPECT_TRUE(lines[i + 1].startsWith(keys[i] + "=")) << lines[i + 1].toStdString();
        bool number = false;
        lines[i + 1].section('=', 1).toInt(&number);
        EXPECT_TRUE(number) << lines[i + 1].toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("test.max")));
}

TEST_F(WindowTest, NextStartRestoresGeometryAndPaneSizes)
{
    TForm1& first = start();
    first.resize(900, 700);
    first.move(40, 50);
    first.show();
    first.Splitter1->setSizes({300, 200});
    first.Splitter2->setSizes({500, 300});
    const int panelHeight = first.PanelSQL->height();
    const int paneWidth = first.SynEditCreate->width();
    stop();

    TForm1& second = start();
    EXPECT_EQ(second.width(), 900);
    EXPECT_EQ(second.height(), 700);
    EXPECT_EQ(second.x(), 40);
    EXPECT_EQ(second.y(), 50);
    second.show();
    EXPECT_EQ(second.PanelSQL->height(), panelHeight);
    EXPECT_EQ(second.SynEditCreate->width(), paneWidth);
}

TEST_F(WindowTest, AnotherWorkingDirectoryHasItsOwnSessionFile)
{
    start().resize(800, 600);
    stop();
    testing_db::TemporaryDirectory elsewhere;
    QDir::setCurrent(QString::fromStdString(elsewhere.path().string()));
    TForm1& form = start();
    EXPECT_NE(form.width(), 800) << "the first directory's file is not read";
    EXPECT_TRUE(dialogs.errors.isEmpty());
    stop();
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("numbench.max")));
}

TEST_F(WindowTest, UnreadableSessionValuesLeaveTheLayoutsOnes)
{
    start();
    const int layoutWidth = window->width();
    stop();
    QFile session(QStringLiteral("numbench.max"));
    session.open(QIODevice::WriteOnly);
    session.write("\xff\xfe garbage\n[FormMain]\nForm1_Width=wide\nForm1_Height=\n[Other]\nKeep=me\n");
    session.close();
    TForm1& form = start();
    EXPECT_EQ(form.width(), layoutWidth);
    stop();
    EXPECT_TRUE(linesOf(QStringLiteral("numbench.max")).contains("Keep=me")) << "other sections are kept";
}

}  // namespace
