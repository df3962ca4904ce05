#include "window_fixture.h"

#include "ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <ostream>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList linesOf(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// The file as the program writes it: its section and six keys in order,
// each with a number, and nothing else.
void expectTheProgramsOwnFile(const QString& path)
{
    const QStringList lines = linesOf(path);
    ASSERT_EQ(lines.size(), 7) << lines.join('|').left(500).toStdString();
    EXPECT_EQ(lines[0], "[FormMain]");
    const QStringList keys
        = {"Form1_Height", "Form1_Left", "PanelSQL_Height", "Form1_Top", "Form1_Width", "SynEditCreate_Width"};
    for (int i = 0; i < keys.size(); ++i) {
        EXPECT_TRUE(lines[i + 1].startsWith(keys[i] + "=")) << lines[i + 1].toStdString();
        bool number = false;
        lines[i + 1].section('=', 1).toInt(&number);
        EXPECT_TRUE(number) << lines[i + 1].toStdString();
    }
}

TEST_F(WindowTest, CloseWritesTheSixKeysInOrderAndNeverTouchesTestMax)
{
    start();
    stop();
    expectTheProgramsOwnFile(QStringLiteral("numbench.max"));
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
    EXPECT_FALSE(linesOf(QStringLiteral("numbench.max")).contains("Keep=me")) << "other sections are not kept";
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

class AbsurdSessionValues : public WindowTest, public ::testing::WithParamInterface<AbsurdSession> { };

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
    EXPECT_TRUE(screen.contains(form.geometry()))
        << form.geometry().x() << "," << form.geometry().y() << " " << form.width() << "x" << form.height();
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

namespace {

// Whatever lies at the session file's name, the window starts, reads at
// most a small file, and leaves at most a small file of its own keys. Each
// case is made from the file the program wrote for a geometry unlike the
// layout's, so a case whose keys are read shows it in the window.
enum class Afterwards { OwnFile, SameKindOfThing, LinkKept };

struct StrangeSession {
    const char* name;
    void (*make)(const QString& path, const QByteArray& own);
    bool restores;  // the window takes the geometry in the file
    const char* reason;  // what the warning about the file says, or nullptr for none
    Afterwards afterwards;
};

void PrintTo(const StrangeSession& run, std::ostream* out) { *out << run.name; }

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The program's keys with a foreign section padded to make `size` bytes.
void writePadded(const QString& path, const QByteArray& own, qint64 size)
{
    QByteArray bytes = own + "[Junk]\nfiller=";
    bytes += QByteArray(size - bytes.size() - 1, 'x') + "\n";
    writeFile(path, bytes);
}

void makeSparseJunk(const QString& path, const QByteArray& own)
{
    writeFile(path, own);
    QFile file(path);
    ASSERT_TRUE(file.resize(qint64(50) << 20));  // a hole: fast, and no disk used
}

void makeAtTheBound(const QString& path, const QByteArray& own) { writePadded(path, own, IniFile::MaxFileSize); }

void makeOverTheBound(const QString& path, const QByteArray& own) { writePadded(path, own, IniFile::MaxFileSize + 1); }

// Bytes of every value, invalid UTF-8, a UTF-16 byte order mark among them,
// before the program's section.
void makeBinaryJunk(const QString& path, const QByteArray& own)
{
    std::mt19937 random(20261216);
    QByteArray bytes("\xff\xfe", 2);
    while (bytes.size() < 48 * 1024)
        bytes += char(random() & 0xff);
    writeFile(path, bytes + "\n" + own);
}

void makeForeignKeys(const QString& path, const QByteArray& own)
{
    writeFile(path, "a line before any section\n[Other]\nKeep=me\n" + own + "Colour=red\n[Another]\nForm1_Width=12\n");
}

// A file elsewhere that the session file's name leads to: what the
// program would write over it is unlike what it holds.
const QString elsewhere = QStringLiteral("elsewhere/kept.max");
QByteArray elsewhereBytes(const QByteArray& own) { return own + "[Mine]\nKeep=me\n"; }

void makeSymbolicLink(const QString& path, const QByteArray& own)
{
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("elsewhere")));
    writeFile(elsewhere, elsewhereBytes(own));
    ASSERT_TRUE(QFile::link(QFileInfo(elsewhere).absoluteFilePath(), path));
}

void makeHardLink(const QString& path, const QByteArray& own)
{
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("elsewhere")));
    writeFile(elsewhere, elsewhereBytes(own));
    ASSERT_EQ(::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()), 0)
        << std::strerror(errno);
}

void makeDirectory(const QString& path, const QByteArray&) { ASSERT_TRUE(QDir().mkdir(path)); }

void makeFifo(const QString& path, const QByteArray&)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << std::strerror(errno);
}

bool isFifo(const QString& path)
{
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

// Opens the fifo's writing end whenever something opens it for reading:
// such a reader is let go at once (it reads an empty file) instead of
// waiting for a writer for ever, and the test learns of it.
class FifoWatch {
public:
    explicit FifoWatch(const QString& path)
        : path_(QFile::encodeName(path)),
          thread_([this](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) {
                      opened_ = true;
                      ::close(fd);
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    bool opened() const { return opened_; }

private:
    QByteArray path_;
    std::atomic<bool> opened_{false};
    std::jthread thread_;
};

// The warnings given while it lives; they still reach the usual output.
class Warnings {
public:
    Warnings() : previous_(qInstallMessageHandler(&Warnings::keep)) { current_ = this; }
    ~Warnings()
    {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }
    QStringList messages;

private:
    static void keep(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (!current_)
            return;
        if (type == QtWarningMsg)
            current_->messages << message;
        if (current_->previous_)
            current_->previous_(type, context, message);
    }
    QtMessageHandler previous_;
    static inline Warnings* current_ = nullptr;
};

class StrangeSessionFiles : public WindowTest, public ::testing::WithParamInterface<StrangeSession> { };

TEST_P(StrangeSessionFiles, AreReadWithinTheBoundAndReplacedByTheProgramsOwn)
{
    const QString path = QStringLiteral("numbench.max");
    TForm1& first = start();
    const QRect design = first.geometry();
    // inside the test screen's 1024x768, above the layout's smallest size
    first.resize(900, 600);
    first.move(40, 20);
    const QRect stored = first.geometry();
    ASSERT_NE(stored, design);
    stop();
    QByteArray own;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        own = file.readAll();
    }
    ASSERT_TRUE(QFile::remove(path));
    GetParam().make(path, own);
    if (testing::Test::HasFatalFailure())
        return;
    const QFileInfo made(path);

    std::optional<FifoWatch> watch;
    if (isFifo(path))
        watch.emplace(path);
    {
        Warnings warnings;
        TForm1& form = start();
        EXPECT_EQ(form.geometry(), GetParam().restores ? stored : design);
        stop();
        if (GetParam().reason) {
            const QString expected = QFileInfo(path).absoluteFilePath() + ": ";
            EXPECT_TRUE(std::any_of(warnings.messages.begin(), warnings.messages.end(), [&](const QString& m) {
                return m.startsWith(expected) && m.contains(QLatin1String(GetParam().reason));
            })) << warnings.messages.join('|').toStdString();
        }
    }
    if (watch) {
        const bool opened = watch->opened();
        watch.reset();
        EXPECT_FALSE(opened) << "the fifo was opened";
    }

    const QFileInfo after(path);
    if (QFileInfo::exists(elsewhere)) {
        QFile file(elsewhere);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), elsewhereBytes(own)) << "the file elsewhere was written";
    }
    if (GetParam().afterwards == Afterwards::LinkKept) {
        EXPECT_TRUE(after.isSymLink());
        EXPECT_EQ(after.symLinkTarget(), QFileInfo(elsewhere).absoluteFilePath());
    } else if (GetParam().afterwards == Afterwards::OwnFile) {
        ASSERT_TRUE(after.isFile());
        EXPECT_LT(after.size(), 1024);
        expectTheProgramsOwnFile(path);
    } else {
        EXPECT_EQ(after.isDir(), made.isDir());
        EXPECT_EQ(isFifo(path), !made.isDir());
        EXPECT_TRUE(!after.isDir() || QDir(path).isEmpty());
    }
    // the temporary file that replaced it is gone, under its own name too
    EXPECT_EQ(QDir().entryList({path + "*"}, QDir::AllEntries | QDir::Hidden | QDir::System), QStringList{path});
}

INSTANTIATE_TEST_SUITE_P(
    Files, StrangeSessionFiles,
    ::testing::Values(
        StrangeSession{"SparseJunkOf50MB", makeSparseJunk, false, "larger than", Afterwards::OwnFile},
        StrangeSession{"OneByteOverTheBound", makeOverTheBound, false, "larger than", Afterwards::OwnFile},
        StrangeSession{"AtTheBound", makeAtTheBound, true, nullptr, Afterwards::OwnFile},
        StrangeSession{"BinaryJunkBeforeTheKeys", makeBinaryJunk, true, nullptr, Afterwards::OwnFile},
        StrangeSession{"ForeignKeysAndSections", makeForeignKeys, true, nullptr, Afterwards::OwnFile},
        StrangeSession{"SymbolicLinkToAFileElsewhere", makeSymbolicLink, true, "symbolic link", Afterwards::LinkKept},
        StrangeSession{"HardLinkToAFileElsewhere", makeHardLink, true, nullptr, Afterwards::OwnFile},
        StrangeSession{"Directory", makeDirectory, false, "not a regular file", Afterwards::SameKindOfThing},
        StrangeSession{"Fifo", makeFifo, false, "not a regular file", Afterwards::SameKindOfThing}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A session file that cannot be written is said, with where and why; the
// window closes all the same.
struct UnwritablePlace {
    const char* name;
    const char* fileName;
    void (*make)();
    int error;  // the system's reason
};

void PrintTo(const UnwritablePlace& run, std::ostream* out) { *out << run.name; }

class UnwritableSessionFile : public WindowTest, public ::testing::WithParamInterface<UnwritablePlace> { };

TEST_P(UnwritableSessionFile, IsSaidWithItsPathAndWhy)
{
    GetParam().make();
    IniFile file(QString::fromLatin1(GetParam().fileName));
    file.setValue(QStringLiteral("FormMain"), QStringLiteral("Form1_Width"), QStringLiteral("700"));
    Warnings warnings;
    EXPECT_FALSE(file.save());
    const QString expected = QFileInfo(file.fileName()).absoluteFilePath() + QStringLiteral(": not written: ");
    const QString reason = QString::fromLocal8Bit(std::strerror(GetParam().error));
    EXPECT_TRUE(std::any_of(warnings.messages.begin(), warnings.messages.end(), [&](const QString& m) {
        return m.startsWith(expected) && m.contains(reason);
    })) << warnings.messages.join('|').toStdString();
    // nothing of the attempt is left behind
    EXPECT_EQ(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
              QFileInfo::exists(QStringLiteral("plain")) ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Places, UnwritableSessionFile,
                         ::testing::Values(UnwritablePlace{"MissingDirectory", "missing/numbench.max", [] {}, ENOENT},
                                           UnwritablePlace{"FileForADirectory", "plain/numbench.max",
                                                           [] { writeFile(QStringLiteral("plain"), "a file\n"); },
                                                           ENOTDIR}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
