#pragma once
// The driver conformance matrix in a window of its own: the latest
// measurement read from its folder, a cell's counts and worst examples
// under the mouse, and a new measurement (numbench-conformance) run in the
// background with progress and Cancel.

#include "chart/conformance_chart.h"
#include "conformance/matrix.h"

#include <QDialog>
#include <QProcess>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace widgets {

class DriverMatrixView : public QWidget {
    Q_OBJECT
public:
    explicit DriverMatrixView(QWidget* parent = nullptr);
    void setMatrix(std::shared_ptr<const conformance::Matrix> matrix, const std::string& mode);
    // The tooltip's text for a position, empty off the bars.
    QString toolTipAt(const QPoint& position) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::shared_ptr<const conformance::Matrix> matrix_;
    std::unique_ptr<chart::ConformanceChart> chart_;
};

class DriverMatrixDialog : public QDialog {
    Q_OBJECT
public:
    // `folder`: where measurements are kept (matrix.json and the rest);
    // `tool`: the numbench-conformance program, empty when there is none.
    DriverMatrixDialog(QString folder, QString tool, QWidget* parent = nullptr);
    ~DriverMatrixDialog() override;

    // Shows the window, in front and with the keyboard focus, with the
    // latest matrix read again.
    void showMatrix();
    // Reads the latest matrix again; false when there is none (or it is
    // damaged, or no regular file: the status says which). Never waits for
    // a writer: a fifo or a device in its place is refused at once.
    bool reload();
    // `arguments` go to the tool after where its results go.
    void startRun(const QStringList& arguments = {});
    // Asks for a database file and measures its numeric columns; nothing
    // when none is chosen.
    void measureDatabase();
    // Where measureDatabase() gets the file from: a file dialog unless set
    // (tests answer it here). An empty name is no choice.
    void setDatabaseChooser(std::function<QString()> chooser) { chooseDatabase_ = std::move(chooser); }
    void cancelRun();
    bool running() const;
    DriverMatrixView* view() const { return view_; }
    QString statusText() const;

signals:
    void runFinished(bool succeeded);

private:
    void showMode();
    void readProgress();
    void onFinished(int exitCode, QProcess::ExitStatus status);

    QString folder_, tool_;
    std::shared_ptr<const conformance::Matrix> matrix_;
    DriverMatrixView* view_ = nullptr;
    QComboBox* mode_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* run_ = nullptr;
    QPushButton* measureDatabase_ = nullptr;
    std::function<QString()> chooseDatabase_;
    QPushButton* cancel_ = nullptr;
    QProcess* process_ = nullptr;
    QByteArray errors_;
    QString problem_;  // why the matrix in the folder cannot be shown; empty when none
    bool cancelled_ = false;
};

}  // namespace widgets
