#include "window_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>

#include <ostream>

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
    // within the offscreen screen's 800x600 (the layout may make it taller)
    first.resize(700, 500);
    first.move(40, 5);
    first.show();
    const QSize size = first.size();
    first.Splitter1->setSizes({300, 200});
    first.Splitter2->setSizes({500, 300});
    const int panelHeight = first.PanelSQL->height();
    const int paneWidth = first.SynEditCreate->width();
    stop();

    TForm1& second = start();
    EXPECT_EQ(second.size(), size);
    EXPECT_EQ(second.x(), 40);
    EXPECT_EQ(second.y(), 5);
    second.show();
    EXPECT_EQ(second.PanelSQL->height(), panelHeight);
    EXPECT_EQ(second.SynEditCreate->width(), paneWidth);
}

TEST_F(WindowTest, AnotherWorkingDirectoryHasItsOwnSessionFile)
{
    start().resize(700, 500);
    stop();
    testing_db::TemporaryDirectory elsewhere;
    QDir::setCurrent(QString::fromStdString(elsewhere.path().string()));
    TForm1& form = start();
    EXPECT_NE(form.width(), 700) << "the first directory's file is not read";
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

namespace {

// Values no screen can hold fall back to the layout's and are not written
// back; the window always lands inside the screen's free area.
struct AbsurdSession {
    const char* name;
    const char* lines;
};

void PrintTo(const AbsurdSession& run, std::ostream* out) { *out << run.name; }

class AbsurdSessionValues : public WindowTest, public ::testing::WithParamInterface<AbsurdSession> {};

TEST_P(AbsurdSessionValues, KeepTheWindowOnTheScreen)
{
    TForm1& layout = start();
    const QRect design = layout.geometry();
    stop();
    QFile session(QStringLiteral("numbench.max"));
    session.open(QIODevice::WriteOnly);
    session.write(QByteArray("[FormMain]\n") + GetParam().lines);
    session.close();

    TForm1& form = start();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(form.geometry())) << form.geometry().x() << "," << form.geometry().y() << " "
                                                  << form.width() << "x" << form.height();
    EXPECT_GE(form.width(), std::min(design.width(), screen.width()) / 2);
    stop();
    const QString saved = QString::fromUtf8([] {
        QFile file(QStringLiteral("numbench.max"));
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }());
    for (const char* absurd : {"999999999", "50000", "-3000", "-5"})
        EXPECT_FALSE(saved.contains(QString::fromLatin1("=") + absurd)) << saved.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Files, AbsurdSessionValues,
    ::testing::Values(AbsurdSession{"HugeWidth", "Form1_Width=999999999\nForm1_Height=999999999\n"},
                      AbsurdSession{"FarRight", "Form1_Left=50000\nForm1_Top=40\n"},
                      AbsurdSession{"FarLeft", "Form1_Left=-3000\n"},
                      AbsurdSession{"NegativeSize", "Form1_Width=-5\nForm1_Height=-5\nPanelSQL_Height=-5\n"},
                      AbsurdSession{"HugePanes", "PanelSQL_Height=999999999\nSynEditCreate_Width=999999999\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
