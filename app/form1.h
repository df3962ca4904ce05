#pragma once
// The bench's one window. It owns every component, wires them as the
// layout says, and holds the handlers; the work itself is done by the
// data layer, the numeric core and the data-aware widgets.

#include "ui_form1.h"

#include "database_lock.h"
#include "db/bench_database.h"
#include "db/connection.h"
#include "db/invitems_fields.h"
#include "db/query.h"
#include "db/script_processor.h"
#include "db/sequence.h"
#include "ini_file.h"
#include "ini_prop_storage.h"
#include "widgets/data_source.h"
#include "window_placement.h"

#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class Dialogs;
class QPushButton;
class QsciLexerSQL;
class SignalCloser;

namespace widgets {
class DriverMatrixDialog;
class PrecisionMapDialog;
}  // namespace widgets

// What the window takes from the process: where the executable lies (the
// database and the Firebird runtime are found beside it) and who answers
// its boxes. Tests give their own.
struct FormEnvironment {
    QString executablePath;
    QString applicationTitle;
    Dialogs* dialogs = nullptr;
    // SIGTERM, SIGINT and SIGHUP close the window (the program's own
    // window; a test's windows leave the process's signals alone).
    bool closeOnSignals = false;
    // numbench-conformance, which the Drivers window runs to measure again;
    // none when the program is not in its build tree.
    QString conformanceTool;
};

class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT
public:
    explicit TForm1(FormEnvironment environment, QWidget* parent = nullptr);
    ~TForm1() override;

    // --- non-visual components ---
    db::Connection ZConnectionMain;
    db::Sequence ZSequence1;
    db::Query ZQueryInvItems{"ZQueryInvItems"};
    db::FloatField* ZQueryInvItemsITEMTEST1 = nullptr;
    db::FloatField* ZQueryInvItemsITEMTEST2 = nullptr;
    db::FMTBCDField* ZQueryInvItemsITEMDECIMAL8 = nullptr;
    db::BCDField* ZQueryInvItemsITEMDECIMAL4 = nullptr;
    db::FMTBCDField* ZQueryInvItemsITEMNUMERIC8 = nullptr;
    db::BCDField* ZQueryInvItemsITEMNUMERIC4 = nullptr;
    db::FloatField* ZQueryInvItemsITEMTEST3 = nullptr;
    db::FloatField* ZQueryInvItemsITEMTEST4 = nullptr;
    db::StringField* ZQueryInvItemsITEMSNAME = nullptr;
    db::LargeintField* ZQueryInvItemsINVITEMSID = nullptr;
    db::DateField* ZQueryInvItemsITEMSCREATED = nullptr;
    widgets::DataSource DataSource1;
    db::ScriptProcessor ZSQLProcessor1;
    QsciLexerSQL* SynSQLSyn1 = nullptr;
    IniPropStorage IniPropStorFormMain;
    // The button bar's button for the precision map, and the map's dialog
    // (made at the first click).
    QPushButton* BitBtnPrecisionMap = nullptr;
    widgets::PrecisionMapDialog* PrecisionMapDialog1 = nullptr;
    // The button for the driver conformance matrix, and its dialog.
    QPushButton* BitBtnDrivers = nullptr;
    widgets::DriverMatrixDialog* DriverMatrixDialog1 = nullptr;

    // The design resolution the layout's pixels are given at.
    static constexpr int DesignTimePPI = 144;
    double designScale() const { return designScale_; }
    // A termination signal arrived: the window closes as its Close button
    // closes it, and whatever box or script run is open ends. A row in edit
    // is discarded (nobody is there to be asked) with a line on stderr.
    void closeOnSignal(int signal = 0);
    bool closeRequested() const { return closeRequested_; }

public slots:
    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender);
    void BitBtnCloseClick();
    void ZConnectionMainInit();
    void BitBtnCreateDBClick();
    // Builds the new database at `path` from the two panes once Create
    // Database has cleared the place; `keptAs`: where the old file went.
    void DataBaseCreate(const QString& path, const QString& keptAs);
    int GetFrmtDecPoints(const QString& S1);
    int GetDecPoints(const QString& S1);
    void EditItemtest1EditFormatChange();
    void EditItemtest1DisplayFormatChange();
    void EditItemtest2EditFormatChange();
    void EditItemtest2DisplayFormatChange();
    void EditItemdecimal8EditFormatChange();
    void EditItemdecimal8DisplayFormatChange();
    void EditItemdecimal4EditFormatChange();
    void EditItemdecimal4DisplayFormatChange();
    void EditItemnumeric8EditFormatChange();
    void EditItemnumeric8DisplayFormatChange();
    void EditItemnumeric4EditFormatChange();
    void EditItemnumeric4DisplayFormatChange();
    int DecPointsCurrEdit(QObject* Sender);
    void SpinEdit1Change();
    void RxDBGrid1ColEnter();
    void RxDBGrid1KeyPress(QChar& Key);
    void RxDBCalcEditAllEnter();
    void RxDBCalcEditAllKeyPress(QChar& Key);
    void RxDBEditMouseDown();
    void BitBtnPrecisionMapClick();
    void BitBtnDriversClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createNonVisualComponents();
    void addPrecisionMapButton();
    void addDriversButton();
    void bindDataAwareControls();
    void setUpSessionStorage();
    void scaleToScreen();
    void showException(const std::exception& error);
    // The row in edit before the window closes: saved, discarded or kept
    // (false: the window stays open).
    bool settlePendingRow();
    // The bench database's questions answered with boxes, its scripts from
    // the two panes, its runs behind a progress box, its file locked to
    // this window.
    db::BenchDatabase::Callbacks benchDatabaseAnswers();
    void applyRestoredGeometry();
    // The field of the grid's current column (its first column before the
    // grid has a current cell), or nullptr while the query is closed.
    db::Field* currentColumnField() const;
    // Keeps the grid's decimal limit on the edit format the user sees: the
    // column-entry rule for the current column, run when the query opens.
    void fitCurrentColumnLimit();
    // A numeric column's two format boxes, its field and its currency edit.
    struct FormatColumn {
        QLineEdit* editFormat;
        QLineEdit* displayFormat;
        db::NumericField* field;
        widgets::DBCurrEdit* edit;
    };
    const FormatColumn& formatColumnOf(const QLineEdit* box) const;
    // Edit-format box: field EditFormat, currency-edit decimals, refresh.
    void applyEditFormat(const QLineEdit* box);
    // Display-format box: field and currency-edit DisplayFormat, refresh.
    void applyDisplayFormat(const QLineEdit* box);
    // The round-trip line shares the button bar with LabelA.
    void keepStripClearOfLabelA();
    // The data-aware edit that raised the current handler.
    template <typename T> T* senderAs();

    FormEnvironment environment_;
    std::unique_ptr<IniFile> MyIniFile;
    double designScale_ = 1.0;
    bool closed_ = false;
    bool closeRequested_ = false;
    int closingSignal_ = 0;
    bool scriptRunning_ = false;
    DatabaseLock databaseLock_;
    std::unique_ptr<db::BenchDatabase> benchDatabase_;
    std::array<FormatColumn, 6> formatColumns_{};
    SignalCloser* signalCloser_ = nullptr;
    WantedGeometry restoredGeometry_;
    std::optional<int> restoredPanelHeight_, restoredPaneWidth_;
    QRect designGeometry_;
};

extern TForm1* Form1;
