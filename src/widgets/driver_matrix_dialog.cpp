/*
 * Shows the latest driver conformance measurement from a folder and runs a new one in the
 * background. The dialog reads matrix.json with boundedContent, keeps the parsed matrix and the
 * reason it could not be shown, and hands the matrix to the view with the mode chosen in the combo
 * box. The view builds a chart from that matrix for painting, sizing and hover tooltips. A run
 * starts the tool as a child process in its own session, turns its stderr step lines into
 * progress, and on exit reads the folder again and reports cancellation or failure.
 */
#include "widgets/driver_matrix_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace widgets {

namespace {

// Each row is the mode key passed to the chart, then the label shown in the combo box; the row
// order is the combo order.
const char* const Modes[][2] = {{"read", "Reading"},
                                {"write text", "Writing, the value bound as text"},
                                {"write native", "Writing, the value bound as the language's number"},
                                {"operations", "Operations: the engine's SUM, AVG and product, read"},
                                {"find text", "Finding a row by its value bound as text"},
                                {"find native", "Finding a row by its value bound as the language's number"}};

// A measurement of every layer at 300 values is some hundred kilobytes.
constexpr qint64 MaxMatrixSize = 64 << 20;

// The bytes of `fileName`, read as the session file is: only a regular
// file, opened without waiting (a fifo would wait for a writer for ever),
// and no more than `limit` bytes (a link to /dev/zero never ends). No file:
// nullopt and `problem` empty; any other refusal says why in `problem`.
std::optional<QByteArray> boundedContent(const QString& fileName, qint64 limit, QString& problem)
{
    // Cleared first, so a caller that reuses `problem` never sees the last call's reason.
    problem.clear();
    // O_NONBLOCK makes opening a fifo return at once instead of waiting; ENOENT is the one failure
    // that counts as no file rather than a problem.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT)
            problem = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    // The check is made on the open descriptor, so the file judged is the one that will be read,
    // even if the name is replaced in between.
    struct stat status { };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        problem = QObject::tr("it is not a regular file");
        return std::nullopt;
    }
    // A size over the limit is refused before any byte is read; the read below catches a file that
    // grew after this check.
    if (status.st_size > limit) {
        ::close(fd);
        problem = QObject::tr("it is larger than %1 MiB").arg(limit >> 20);
        return std::nullopt;
    }
    QFile file;
    // AutoCloseHandle hands the descriptor to QFile, which closes it on every later return; only a
    // failed open leaves it to be closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        problem = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.read(limit + 1);  // one byte more tells a file that grew since
    if (bytes.size() > limit) {
        problem = QObject::tr("it is larger than %1 MiB").arg(limit >> 20);
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

DriverMatrixView::DriverMatrixView(QWidget* parent) : QWidget(parent)
{
    // Mouse moves are reported without a button held, so the tooltip can follow the pointer over
    // the bars.
    setMouseTracking(true);
    setAccessibleName(tr("Driver conformance matrix"));
    setAccessibleDescription(tr("For each access layer and column type, how many values arrived exact; "
                                "hover over a bar for the worst examples"));
}

void DriverMatrixView::setMatrix(std::shared_ptr<const conformance::Matrix> matrix, const std::string& mode)
{
    // A null matrix also drops the chart, and the view then paints white only, has no tooltips and
    // asks for 800 by 200.
    matrix_ = std::move(matrix);
    chart_ = matrix_ ? std::make_unique<chart::ConformanceChart>(*matrix_, mode) : nullptr;
    // The size hint comes from the chart, so the scroll area has to lay the view out again.
    updateGeometry();
    update();
}

QSize DriverMatrixView::sizeHint() const { return chart_ ? chart_->preferredSize() : QSize(800, 200); }

QString DriverMatrixView::toolTipAt(const QPoint& position) const
{
    if (!chart_)
        return {};
    // The cell is found against the view's current rect, the same rect paintEvent draws into, so
    // hovering agrees with what is drawn.
    const auto cell = chart_->cellAt(position, rect());
    return cell ? chart_->describe(*cell) : QString();
}

void DriverMatrixView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (chart_)
        chart_->paint(painter, rect());
}

void DriverMatrixView::mouseMoveEvent(QMouseEvent* event)
{
    // An empty tip off the bars hides any tooltip still showing, instead of leaving the last bar's
    // text in place.
    const QString tip = toolTipAt(event->position().toPoint());
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPosition().toPoint(), tip, this);
}

DriverMatrixDialog::DriverMatrixDialog(QString folder, QString tool, QWidget* parent)
    : QDialog(parent),
      folder_(std::move(folder)),
      tool_(std::move(tool))
{
    setWindowTitle(tr("Which access layer keeps your digits"));
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    layout->addWidget(status_);
    mode_ = new QComboBox(this);
    mode_->setAccessibleName(tr("What was measured"));
    // The label is translated for display; the untranslated key is stored as item data for
    // showMode.
    for (const auto& mode : Modes)
        mode_->addItem(tr(mode[1]), QString::fromLatin1(mode[0]));
    layout->addWidget(mode_);
    view_ = new DriverMatrixView(this);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(view_);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll, 1);
    progress_ = new QProgressBar(this);
    progress_->setAccessibleName(tr("Measurement progress"));
    progress_->hide();
    layout->addWidget(progress_);
    auto* buttons = new QDialogButtonBox(this);
    run_ = buttons->addButton(tr("Measure Again"), QDialogButtonBox::ActionRole);
    // Without the tool both run buttons stay disabled for the dialog's whole life, and their
    // tooltips say why.
    run_->setToolTip(tool_.isEmpty() ? tr("numbench-conformance is not beside the program: measure from the build tree")
                                     : tr("Runs every installed access layer against a Firebird server of its own, "
                                          "three at a time"));
    run_->setEnabled(!tool_.isEmpty());
    measureDatabase_ = buttons->addButton(tr("Measure a database…"), QDialogButtonBox::ActionRole);
    measureDatabase_->setToolTip(
        tool_.isEmpty() ? tr("numbench-conformance is not beside the program: measure from the build tree")
                        : tr("Runs every installed access layer on the numeric columns of a database of yours: "
                             "a sample of each column's values is copied, your database is only read"));
    measureDatabase_->setEnabled(!tool_.isEmpty());
    // Cancel is enabled only while a run is going; startRun and onFinished toggle it.
    cancel_ = buttons->addButton(QDialogButtonBox::Cancel);
    cancel_->setEnabled(false);
    buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    connect(run_, &QPushButton::clicked, this, [this] { startRun(); });
    connect(measureDatabase_, &QPushButton::clicked, this, &DriverMatrixDialog::measureDatabase);
    connect(cancel_, &QPushButton::clicked, this, &DriverMatrixDialog::cancelRun);
    // Escape and the Cancel button both emit rejected, so during a run they do not close the
    // dialog; the Cancel click also reaches cancelRun.
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        if (!running())
            reject();
    });
    // Close hides the dialog even during a run; hiding it does not stop the process.
    connect(buttons->button(QDialogButtonBox::Close), &QPushButton::clicked, this, &QDialog::reject);
    connect(mode_, &QComboBox::currentIndexChanged, this, &DriverMatrixDialog::showMode);
    resize(1200, 720);
    reload();
}

// A run still going is ended before the dialog and its QProcess child are destroyed.
DriverMatrixDialog::~DriverMatrixDialog() { cancelRun(); }

void DriverMatrixDialog::showMatrix()
{
    // Reading first means the window never appears with a matrix older than the file.
    reload();
    show();
    raise();
    activateWindow();
    mode_->setFocus(Qt::ActiveWindowFocusReason);
}

bool DriverMatrixDialog::reload()
{
    const QString fileName = folder_ + QStringLiteral("/matrix.json");
    // The old matrix is dropped before reading, so any failure below leaves none shown.
    matrix_.reset();
    const std::optional<QByteArray> bytes = boundedContent(fileName, MaxMatrixSize, problem_);
    if (bytes) {
        // the reader takes what it can; a file cut short or overwritten
        // must be named as damaged, not shown as no measurement
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
        // QJsonDocument is used only to check that the text parses and has a "rows" key; the
        // matrix itself is built by conformance::readJson.
        if (error.error != QJsonParseError::NoError)
            problem_ = tr("it is damaged (%1 at byte %2)").arg(error.errorString()).arg(error.offset);
        else if (!document.isObject() || !document.object().contains(QStringLiteral("rows")))
            problem_ = tr("it is damaged (no rows of a matrix in it)");
        else
            matrix_ = std::make_shared<const conformance::Matrix>(conformance::readJson(bytes->toStdString()));
    }
    // A matrix with no rows counts as no measurement: with no problem the status says no
    // measurement yet.
    if (matrix_ && matrix_->rows.empty())
        matrix_.reset();
    status_->setText(statusText());
    showMode();
    return matrix_ != nullptr;
}

QString DriverMatrixDialog::statusText() const
{
    if (!problem_.isEmpty())
        return tr("The measurement in %1 cannot be shown: %2. Measure Again replaces it.")
            .arg(QDir::toNativeSeparators(folder_ + QStringLiteral("/matrix.json")), problem_);
    if (!matrix_)
        return tr("No measurement yet in %1. Measure Again runs every installed access layer.").arg(folder_);
    return tr("Measured %1 against %2, %3 values per column type. Each bar: green the values that reached the "
              "program exact; hover over a bar for what became of the rest.")
        .arg(QString::fromStdString(matrix_->date), QString::fromStdString(matrix_->engineVersion))
        .arg(matrix_->valuesPerColumn);
}

void DriverMatrixDialog::showMode() { view_->setMatrix(matrix_, mode_->currentData().toString().toStdString()); }

// A finished process that onFinished has not yet handled still counts as not running.
bool DriverMatrixDialog::running() const { return process_ && process_->state() != QProcess::NotRunning; }

void DriverMatrixDialog::measureDatabase()
{
    if (running() || tool_.isEmpty())
        return;
    const QString file = chooseDatabase_
        ? chooseDatabase_()
        : QFileDialog::getOpenFileName(this, tr("Measure a database"), QString(),
                                       tr("Firebird databases (*.fdb *.gdb *.ib);;All files (*)"));
    if (file.isEmpty())
        return;
    startRun({QStringLiteral("--database"), file});
}

void DriverMatrixDialog::startRun(const QStringList& arguments)
{
    if (running() || tool_.isEmpty())
        return;
    // The flag and the stderr buffer are reset so onFinished judges only this run.
    cancelled_ = false;
    errors_.clear();
    process_ = new QProcess(this);
    connect(process_, &QProcess::readyReadStandardError, this, &DriverMatrixDialog::readProgress);
    connect(process_, &QProcess::finished, this, &DriverMatrixDialog::onFinished);
    // Only stderr is read, for progress and failure text; stdout is discarded so it cannot fill a
    // pipe.
    process_->setStandardOutputFile(QProcess::nullDevice());
    // a group of its own: Cancel ends the runner, its server and its adapters together
    process_->setChildProcessModifier([] { setsid(); });
    process_->start(tool_, QStringList{QStringLiteral("--out"), folder_} + arguments);
    run_->setEnabled(false);
    measureDatabase_->setEnabled(false);
    cancel_->setEnabled(true);
    // A 0..0 range shows a busy bar until the first step line gives a real count.
    progress_->setRange(0, 0);
    progress_->show();
    status_->setText(tr("Measuring..."));
}

void DriverMatrixDialog::cancelRun()
{
    if (!running())
        return;
    cancelled_ = true;
    // After setsid in the child its pid is also its process group id, so the negative pid below
    // signals the whole group.
    const auto group = static_cast<pid_t>(process_->processId());
    // the tool stops its adapters and the server script its server at once;
    // whatever has not ended within a second is ended hard
    ::kill(-group, SIGTERM);
    // This blocks the dialog for up to two seconds in all; the finished signal still comes to
    // onFinished, which sees cancelled_.
    if (!process_->waitForFinished(1000)) {
        ::kill(-group, SIGKILL);
        process_->waitForFinished(1000);
    }
}

void DriverMatrixDialog::readProgress()
{
    // A step line reads "[3/12] text": the bar then runs 0..12 at 3 and reads "text (3 of 12)".
    static const QRegularExpression step(QStringLiteral("^\\[(\\d+)/(\\d+)\\] (.*)$"));
    // only the lines that came now: the whole output is kept for a failure's message
    const qsizetype from = errors_.lastIndexOf('\n') + 1;
    errors_ += process_->readAllStandardError();
    const QList<QByteArray> lines = errors_.mid(from).split('\n');
    for (const QByteArray& line : lines) {
        const auto match = step.match(QString::fromUtf8(line));
        if (!match.hasMatch())
            continue;
        // Every matching line in the chunk is applied in turn, so the bar ends on the last step
        // received.
        progress_->setRange(0, match.captured(2).toInt());
        progress_->setValue(match.captured(1).toInt());
        progress_->setFormat(match.captured(3) + QStringLiteral(" (%v of %m)"));
    }
    // Past 1 MiB only the last 64 KiB are kept, enough for the failure message, which shows the
    // last 600 bytes.
    if (errors_.size() > (1 << 20))
        errors_ = errors_.right(1 << 16);
}

void DriverMatrixDialog::onFinished(int exitCode, QProcess::ExitStatus status)
{
    progress_->hide();
    run_->setEnabled(true);
    measureDatabase_->setEnabled(true);
    cancel_->setEnabled(false);
    // A crash or a non-zero exit counts as failure, and so does any run that was cancelled,
    // whatever its exit code.
    const bool succeeded = !cancelled_ && status == QProcess::NormalExit && exitCode == 0;
    // The folder is read in every case, so the matrix shown is whatever the tool left there.
    reload();
    if (cancelled_)
        status_->setText(tr("The measurement was cancelled; the matrix shown is the one before it.") + QChar(' ')
                         + statusText());
    else if (!succeeded)
        status_->setText(tr("The measurement failed: %1").arg(QString::fromUtf8(errors_.right(600)).trimmed()));
    // The process is deleted later because this slot runs inside its own finished signal.
    process_->deleteLater();
    process_ = nullptr;
    emit runFinished(succeeded);
}

}  // namespace widgets
