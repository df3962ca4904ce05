/*
 * The bench's main window: it wires a query, its fields and a script processor to one connection,
 * binds the grid, currency and calculator edits to a shared data source, scales the design-pixel
 * layout to the screen and restores the saved window and pane sizes. Start-up runs in the
 * constructor, which ends by opening the database through BenchDatabase, whose questions, locks
 * and scripts come back through the callbacks built in benchDatabaseAnswers. Each numeric column
 * pairs an edit-format box and a display-format box with its field and currency edit. A field's
 * tag holds the decimal limit that the grid and calculator key filters read. Closing settles a row
 * still in edit, and once a closing signal sets closeRequested_, no box is opened.
 */
#include "form1.h"

#include "dialogs.h"
#include "pending_row.h"
#include "screen_reader_texts.h"
#include "script_run.h"
#include "signal_closer.h"
#include "sql_editor.h"

#include "db/connection_settings.h"
#include "db/field_formats.h"
#include "numeric/decimal_count.h"
#include "numeric/format_settings.h"
#include "numeric/input_limits.h"
#include "roundtrip/precision_map.h"
#include "widgets/cut_mark.h"
#include "widgets/db_calc_edit.h"
#include "widgets/db_curr_edit.h"
#include "widgets/db_grid.h"
#include "widgets/driver_matrix_dialog.h"
#include "widgets/precision_map_dialog.h"

#include <Qsci/qscilexersql.h>

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLayout>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStringList>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <typeinfo>

// The window reachable from elsewhere; the destructor clears it only while it still points at the
// window being destroyed.
TForm1* Form1 = nullptr;

namespace {

std::string text(const QString& s) { return s.toStdString(); }

QStringList resourceLines(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QString all = QString::fromUtf8(file.readAll());
    // Without the chop, "a\nb\n" would split into three lines, the last one empty.
    if (all.endsWith(QChar('\n')))
        all.chop(1);  // every line ends in a line feed, the last one too
    return all.split(QChar('\n'));
}

// The pane's text as std::string lines, read at the moment of the call, for the database layer's
// creation scripts.
std::vector<std::string> scriptLines(const SqlEditor& pane)
{
    std::vector<std::string> lines;
    for (const QString& line : pane.lines())
        lines.push_back(text(line));
    return lines;
}

// A glyph holding a normal and a disabled image side by side.
QIcon glyph(const QString& path)
{
    const QPixmap both(path);
    // Only an image exactly twice as wide as high is split: a 32 by 16 image gives a 16 by 16
    // normal and a 16 by 16 disabled image; any other shape is used whole for every state.
    if (both.width() != 2 * both.height())
        return QIcon(both);
    const int side = both.height();
    QIcon icon(both.copy(0, 0, side, side));
    icon.addPixmap(both.copy(side, 0, side, side), QIcon::Disabled);
    return icon;
}

// Each pair's second entry is a query field's name (ITEMSNAME, INVITEMSID and ITEMSCREATED for the
// last three); entry i takes GridColumnWidths[i], so both arrays must stay the same length.
constexpr const char* GridColumns[][2] = {{"ITEMTEST1", "ITEMTEST1"},
                                          {"ITEMTEST2", "ITEMTEST2"},
                                          {"ITEMDECIMAL8", "ITEMDECIMAL8"},
                                          {"ITEMDECIMAL4", "ITEMDECIMAL4"},
                                          {"ITEMNUMERIC8", "ITEMNUMERIC8"},
                                          {"ITEMNUMERIC4", "ITEMNUMERIC4"},
                                          {"ITEMTEST3", "ITEMTEST3"},
                                          {"ITEMTEST4", "ITEMTEST4"},
                                          {"NAME", "ITEMSNAME"},
                                          {"ID", "INVITEMSID"},
                                          {"CREATED", "ITEMSCREATED"}};
// Design pixels: scaleToScreen hands the grid's columns back with its scale factor.
constexpr int GridColumnWidths[] = {225, 225, 225, 225, 225, 225, 225, 225, 120, 100, 120};

}  // namespace

// ---------------------------------------------------------------- construction

static void loadResources()
{
    // Q_INIT_RESOURCE may not be used inside a namespace, so it sits in this free function; it
    // must run before the :/ paths in createNonVisualComponents are read.
    Q_INIT_RESOURCE(resources);  // they live in a static library
}

TForm1::TForm1(FormEnvironment environment, QWidget* parent) : QWidget(parent), environment_(std::move(environment))
{
    loadResources();
    // One fallback shared by every window made without dialogs; tests pass their own to answer the
    // boxes.
    static Dialogs standardDialogs;
    if (!environment_.dialogs)
        environment_.dialogs = &standardDialogs;
    // For example "/opt/bench/numbench.bin" gives "numbench", which FormCreate turns into the
    // session file "numbench.max".
    if (environment_.applicationTitle.isEmpty())
        environment_.applicationTitle = QFileInfo(environment_.executablePath).completeBaseName();

    setupUi(this);  // the layout: components, properties, handler bindings
    if (environment_.closeOnSignals) {
        // before the first attach: a signal during a start-up question
        // must close the window too
        signalCloser_ = new SignalCloser([this](int signal) { closeOnSignal(signal); }, this);
        ZConnectionMain.setAfterAttach(&SignalCloser::reclaim);
    }
    // Order matters: the two added buttons get sizes in design pixels that scaleToScreen then
    // scales, the grid's columns must be set before scaleToScreen rescales them, and the session
    // properties must exist before restore() below.
    createNonVisualComponents();
    addPrecisionMapButton();
    addDriversButton();
    bindDataAwareControls();
    setUpSessionStorage();
    scaleToScreen();
    keepMinimumSize(*this);

    bool created = false;
    try {
        FormCreate(this);
        created = true;
    } catch (const db::OpenDeclined&) {
        // the user has been told why: the window opens with the dataset
        // closed and no further box
    } catch (const std::exception& error) {
        // After a closing signal no box is shown: the window is already closing.
        if (!closeRequested_)
            showException(error);
    }
    // The saved session is read only after a complete start; after OpenDeclined or an error, the
    // window keeps the design geometry that scaleToScreen set.
    if (created) {
        IniPropStorFormMain.restore();
        applyRestoredGeometry();
    }
}

TForm1::~TForm1()
{
    // The query is closed and unhooked from DataSource1 while the bound controls still exist.
    ZQueryInvItems.close();
    DataSource1.setDataSet(nullptr);
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::createNonVisualComponents()
{
    ZConnectionMain.setClientCodepage("UTF8");
    const db::InvItemsFields fields = db::setUpInvItemsQuery(ZQueryInvItems, ZSequence1, ZConnectionMain);
    // Row conflicts are answered through the window's Dialogs, so a test's Dialogs answers them as
    // well.
    ZQueryInvItems.setConflictResolver([this](const db::Query::RowConflict& conflict) {
        return askAboutConflict(*environment_.dialogs, this, ZQueryInvItems, conflict);
    });
    ZQueryInvItemsITEMTEST1 = fields.ITEMTEST1;
    ZQueryInvItemsITEMTEST2 = fields.ITEMTEST2;
    ZQueryInvItemsITEMDECIMAL8 = fields.ITEMDECIMAL8;
    ZQueryInvItemsITEMDECIMAL4 = fields.ITEMDECIMAL4;
    ZQueryInvItemsITEMNUMERIC8 = fields.ITEMNUMERIC8;
    ZQueryInvItemsITEMNUMERIC4 = fields.ITEMNUMERIC4;
    ZQueryInvItemsITEMTEST3 = fields.ITEMTEST3;
    ZQueryInvItemsITEMTEST4 = fields.ITEMTEST4;
    ZQueryInvItemsITEMSNAME = fields.ITEMSNAME;
    ZQueryInvItemsINVITEMSID = fields.INVITEMSID;
    ZQueryInvItemsITEMSCREATED = fields.ITEMSCREATED;
    DataSource1.setDataSet(&ZQueryInvItems);
    ZSQLProcessor1.setConnection(&ZConnectionMain);
    ZSQLProcessor1.setDelimiter(";");
    ZSQLProcessor1.setParamCheck(false);
    // Six rows, one per column with format boxes (ITEMTEST3 and ITEMTEST4 have none):
    // formatColumnOf finds a row by either of its boxes, and FormCreate copies the boxes' texts
    // onto the fields in this order.
    formatColumns_ = {{
        {EditItemtest1EditFormat, EditItemtest1DisplayFormat, ZQueryInvItemsITEMTEST1, RxDBCurrEditItemTest1},
        {EditItemtest2EditFormat, EditItemtest2DisplayFormat, ZQueryInvItemsITEMTEST2, RxDBCurrEditItemTest2},
        {EditItemdecimal8EditFormat, EditItemdecimal8DisplayFormat, ZQueryInvItemsITEMDECIMAL8,
         RxDBCurrEditItemDecimal8},
        {EditItemdecimal4EditFormat, EditItemdecimal4DisplayFormat, ZQueryInvItemsITEMDECIMAL4,
         RxDBCurrEditItemDecimal4},
        {EditItemnumeric8EditFormat, EditItemnumeric8DisplayFormat, ZQueryInvItemsITEMNUMERIC8, RxDBCurrEditNumeric8},
        {EditItemnumeric4EditFormat, EditItemnumeric4DisplayFormat, ZQueryInvItemsITEMNUMERIC4, RxDBCurrEditNumeric4},
    }};
    // Built last, as it takes the connection, query and script processor set up above; its
    // questions, messages, locks and script runs come back through benchDatabaseAnswers.
    benchDatabase_ = std::make_unique<db::BenchDatabase>(ZConnectionMain, ZQueryInvItems, ZSQLProcessor1,
                                                         db::SchemaNeeds{"INVITEMS", ZSequence1.sequenceName(), true},
                                                         text(environment_.executablePath), benchDatabaseAnswers());

    SynSQLSyn1 = SynEditCreate->highlighter();
    // The panes start with the bundled scripts; the scripts callback reads the panes when the
    // database is built, so edits made in them are what is used.
    SynEditCreate->setLines(resourceLines(QStringLiteral(":/sql/TableScript.sql")));
    SynEditCreateTerm->setLines(resourceLines(QStringLiteral(":/sql/TriggerScript.sql")));
    BitBtnCreateDB->setIcon(glyph(QStringLiteral(":/glyphs/createdb.xpm")));
    BitBtnClose->setIcon(glyph(QStringLiteral(":/glyphs/close.xpm")));
    setWindowIcon(QIcon(QStringLiteral(":/glyphs/numbench.xpm")));
}

// In code rather than in the layout file: the button bar's layout there is
// shared with other work.
void TForm1::addPrecisionMapButton()
{
    BitBtnPrecisionMap = new QPushButton(QStringLiteral("Precision Map"), PanelButtons);
    BitBtnPrecisionMap->setObjectName(QStringLiteral("BitBtnPrecisionMap"));
    BitBtnPrecisionMap->setToolTip(
        QStringLiteral("Which column type keeps how many digits, from 10^-20 to 10^40, with the formats in force"));
    // Design pixels, as in the layout: scaleToScreen runs later and scales these limits.
    BitBtnPrecisionMap->setMinimumSize(230, 55);
    BitBtnPrecisionMap->setMaximumHeight(55);
    BitBtnPrecisionMap->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* bar = static_cast<QBoxLayout*>(PanelButtons->layout());
    // Inserted just before PanelClose, so it sits left of the close button's panel.
    bar->insertWidget(bar->indexOf(PanelClose), BitBtnPrecisionMap, 0, Qt::AlignVCenter);
    // Tab walks the bar as it reads, not on past the SQL panes where a
    // widget made after the layout would be
    QWidget::setTabOrder(BitBtnCreateDB, RoundTripPanel1);
    QWidget::setTabOrder(RoundTripPanel1, BitBtnPrecisionMap);
    QWidget::setTabOrder(BitBtnPrecisionMap, BitBtnClose);
    connect(BitBtnPrecisionMap, &QPushButton::clicked, this, &TForm1::BitBtnPrecisionMapClick);
}

// The matrix of which access layer keeps the digits, from the conformance
// tool of the build beside the program (an installed program has none).
// It sits in the bench's row beside the spin box, where the grey caption
// of the current column leaves room: the button bar has none to spare for
// the round-trip line.
void TForm1::addDriversButton()
{
    BitBtnDrivers = new QPushButton(QStringLiteral("Drivers"), Panel1);
    BitBtnDrivers->setObjectName(QStringLiteral("BitBtnDrivers"));
    BitBtnDrivers->setToolTip(QStringLiteral(
        "Which access layer (Qt, Perl, PHP, node, SOCI, isql) keeps the digits of DECFLOAT and NUMERIC values"));
    BitBtnDrivers->setAccessibleDescription(BitBtnDrivers->toolTip());
    // design pixels, scaled with the rest of the panel
    const QRect caption = LabelRxDBCalcEditAll->geometry();
    // Same row as the spin box, 150 design pixels wide at the caption's old place; the caption's
    // left edge moves 160 to the right while its right edge stays, so a caption at x 700 becomes a
    // button from 700 to 849 and a caption from 860.
    BitBtnDrivers->setGeometry(caption.x(), SpinEdit1->y(), 150, SpinEdit1->height());
    LabelRxDBCalcEditAll->setGeometry(caption.adjusted(160, 0, 0, 0));
    QWidget::setTabOrder(SpinEdit1, BitBtnDrivers);
    connect(BitBtnDrivers, &QPushButton::clicked, this, &TForm1::BitBtnDriversClick);
}

void TForm1::bindDataAwareControls()
{
    QVector<widgets::GridColumn> columns;
    for (size_t i = 0; i < std::size(GridColumns); ++i)
        columns.push_back(
            {QString::fromLatin1(GridColumns[i][0]), QString::fromLatin1(GridColumns[i][1]), GridColumnWidths[i]});
    RxDBGrid1->setDataSource(&DataSource1);
    RxDBGrid1->setColumns(columns);
    RxDBGrid1->setFocusColor(Qt::red);
    RoundTripPanel1->setDataSource(&DataSource1);
    RoundTripPanel1->followGrid(RxDBGrid1);
    // When the query opens, the field of the current column gets its decimal limit at once, not
    // only when a column is next entered in the grid.
    connect(&DataSource1, &widgets::DataSource::dataEvent, this, [this](db::DataEvent event, const db::Field*) {
        if (event == db::DataEvent::ActiveChanged && ZQueryInvItems.active())
            fitCurrentColumnLimit();
    });
    DBNavigator1->setDataSource(&DataSource1);
    for (auto* edit : findChildren<widgets::DBCurrEdit*>())
        edit->setDataSource(&DataSource1);
    // a long format shows its start and a cut mark, as the numbers do
    for (auto* box : Panel1->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        if (box->objectName().endsWith(QLatin1String("Format")))
            widgets::CutMark::install(box);
    // names what the layout leaves unnamed, and tells the two calculators of a column apart
    nameForScreenReaders(*this);
    for (auto* edit : findChildren<widgets::DBCalcEdit*>()) {
        edit->setDataSource(&DataSource1);
        // Read from the widget's dynamic property "calculatorLayout"; any other value, or none,
        // means Normal.
        edit->setCalculatorLayout(edit->property("calculatorLayout").toString() == QLatin1String("Simple")
                                      ? widgets::CalculatorLayout::Simple
                                      : widgets::CalculatorLayout::Normal);
    }
}

void TForm1::setUpSessionStorage()
{
    // Each property has a key, a getter read on save and a setter that only records the value read
    // on restore.
    IniPropStorFormMain.setIniSection(QStringLiteral("FormMain"));
    // Height;Left;PanelSQL.Height;Top;Width;SynEditCreate.Width
    // The values are gathered and applied once all are read
    // (applyRestoredGeometry): the window placed on a screen first, then the
    // panes inside it; a pane size the splitter cannot hold keeps the layout's.
    IniPropStorFormMain.addProperty(
        {"Form1_Height", [this] { return height(); }, [this](int v) { restoredGeometry_.height = v; }});
    IniPropStorFormMain.addProperty(
        {"Form1_Left", [this] { return x(); }, [this](int v) { restoredGeometry_.left = v; }});
    // The two pane sizes wait in optionals for showEvent, where the splitters have their real
    // sizes.
    IniPropStorFormMain.addProperty(
        {"PanelSQL_Height", [this] { return PanelSQL->height(); }, [this](int v) { restoredPanelHeight_ = v; }});
    IniPropStorFormMain.addProperty(
        {"Form1_Top", [this] { return y(); }, [this](int v) { restoredGeometry_.top = v; }});
    IniPropStorFormMain.addProperty(
        {"Form1_Width", [this] { return width(); }, [this](int v) { restoredGeometry_.width = v; }});
    IniPropStorFormMain.addProperty(
        {"SynEditCreate_Width", [this] { return SynEditCreate->width(); }, [this](int v) { restoredPaneWidth_ = v; }});
}

void TForm1::scaleToScreen()
{
    const QScreen* screen = QApplication::primaryScreen();
    // Logical dots per inch over DesignTimePPI, with 96 assumed when there is no primary screen.
    // lround rounds halves away from zero, so at a scale of 1.5 the 185 and 295 design pixels of
    // Splitter1 become 278 and 443.
    designScale_ = (screen ? screen->logicalDotsPerInchY() : 96.0) / DesignTimePPI;
    const double f = designScale_;
    const auto scaled = [f](int v) { return static_cast<int>(std::lround(v * f)); };

    // 24 pixels at 144 pixels per inch are 12 points, which the screen's
    // resolution turns into pixels by itself
    QFont windowFont = font();
    windowFont.setPointSize(12);
    setFont(windowFont);
    for (QWidget* child : findChildren<QWidget*>()) {
        QWidget* owner = child->parentWidget();
        const bool placedByLayout = owner && owner->layout() && owner->layout()->indexOf(child) >= 0;
        const bool inSplitter = qobject_cast<QSplitter*>(owner) != nullptr;
        if (child->minimumHeight() > 0 || child->maximumHeight() < QWIDGETSIZE_MAX)
            child->setMinimumHeight(scaled(child->minimumHeight()));
        if (child->maximumHeight() < QWIDGETSIZE_MAX)
            child->setMaximumHeight(scaled(child->maximumHeight()));
        if (child->minimumWidth() > 0)
            child->setMinimumWidth(scaled(child->minimumWidth()));
        if (child->maximumWidth() < QWIDGETSIZE_MAX)
            child->setMaximumWidth(scaled(child->maximumWidth()));
        // Only a widget that no layout and no splitter places gets its position and size scaled;
        // the others follow their managers, though their minimum and maximum sizes and their
        // layouts' margins are scaled here too.
        if (!placedByLayout && !inSplitter) {
            const QRect g = child->geometry();
            child->setGeometry(scaled(g.x()), scaled(g.y()), scaled(g.width()), scaled(g.height()));
        }
        if (QLayout* layout = child->layout()) {
            const QMargins m = layout->contentsMargins();
            layout->setContentsMargins(scaled(m.left()), scaled(m.top()), scaled(m.right()), scaled(m.bottom()));
        }
    }
    const QMargins m = layout()->contentsMargins();
    layout()->setContentsMargins(scaled(m.left()), scaled(m.top()), scaled(m.right()), scaled(m.bottom()));
    Splitter1->setHandleWidth(scaled(12));
    Splitter2->setHandleWidth(scaled(17));
    Splitter1->setSizes({scaled(185), scaled(295)});
    Splitter2->setSizes({scaled(1042), scaled(594)});
    // Splitter1 gives extra height to its first pane and Splitter2 gives extra width to its
    // second; the other pane keeps its size.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter2->setStretchFactor(0, 0);
    Splitter2->setStretchFactor(1, 1);
    SynEditCreate->scaleFromDesign(f);
    SynEditCreateTerm->scaleFromDesign(f);
    for (auto* edit : findChildren<widgets::DBCalcEdit*>())
        edit->setButtonWidth(scaled(34));
    // The column widths, set in design pixels in bindDataAwareControls, scaled by the same factor.
    RxDBGrid1->setColumns(RxDBGrid1->columns(), f);
    // Sized again after the font change.
    LabelA->adjustSize();
    const QSize design(1695, 864);
    designGeometry_ = QRect(0, scaled(9), scaled(design.width()), scaled(design.height()));
    resize(designGeometry_.size());
    move(designGeometry_.topLeft());
    // The session starts from the design rectangle, so any key missing from the saved file keeps
    // the design value.
    restoredGeometry_ = {designGeometry_.x(), designGeometry_.y(), designGeometry_.width(), designGeometry_.height()};
}

void TForm1::applyRestoredGeometry()
{
    // The primary screen comes first in the list, then the others in Qt's order.
    QList<QRect> screens;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens << screen->availableGeometry();
    // At least 200 by 150: a size hint of 180 by 400 gives 200 by 400.
    const QSize minimum = minimumSizeHint().expandedTo(QSize(200, 150));
    const QRect placed = placeOnScreens(restoredGeometry_, designGeometry_, minimum, screens);
    resize(placed.size());
    move(placed.topLeft());
    // the panes once the window is laid out at that size (showEvent)
}

void TForm1::showException(const std::exception& error)
{
    // Goes through the window's Dialogs, so tests see the error; Application::showException uses
    // the Dialogs set on the application instead.
    environment_.dialogs->showError(this, QString::fromUtf8(error.what()));
}

db::Field* TForm1::currentColumnField() const
{
    // The grid's selected field, or else the first grid column's field while the query is open;
    // null when the query is closed or the grid has no columns.
    if (db::Field* field = RxDBGrid1->selectedField())
        return field;
    const auto& columns = RxDBGrid1->columns();
    return ZQueryInvItems.active() && !columns.isEmpty() ? ZQueryInvItems.findField(text(columns.front().fieldName))
                                                         : nullptr;
}

void TForm1::fitCurrentColumnLimit()
{
    // The field's tag holds the number of decimals its edit format allows; the key filters read it
    // back.
    if (db::Field* field = currentColumnField())
        field->setTag(numeric::allowedDecimals(db::numericFormatsOf(*field).editFormat));
}

void TForm1::keepStripClearOfLabelA()
{
    // the round-trip line begins where the label's caption ends
    const int labelEnd = LabelA->geometry().right() + LabelA->height();
    // One label height is kept as a gap, and the minimum only grows: a label ending at 300 and 20
    // high asks for 320 unless the minimum is already larger.
    PanelButtonsLeft->setMinimumWidth(std::max(PanelButtonsLeft->minimumWidth(), labelEnd));
}

template <typename T> T* TForm1::senderAs()
{
    // Throws std::bad_cast when the handler runs without a sender, such as after a direct call, or
    // from another type of widget.
    if (auto* typed = qobject_cast<T*>(sender()))
        return typed;
    throw std::bad_cast();
}

// ---------------------------------------------------------------- life cycle

void TForm1::FormCreate(QObject*)
{
    // Two files: MyIniFile always "test.max", and the session storage named after the title, such
    // as "numbench.max".
    MyIniFile = std::make_unique<IniFile>(QStringLiteral("test.max"));
    IniPropStorFormMain.setIniFileName(environment_.applicationTitle + QStringLiteral(".max"));

    // The boxes' texts become the fields' formats before the database opens.
    for (const FormatColumn& column : formatColumns_) {
        column.field->setEditFormat(text(column.editFormat->text()));
        column.field->setDisplayFormat(text(column.displayFormat->text()));
    }

    // These change the process-wide default settings, which are shared beyond this window.
    numeric::defaultFormatSettings().currencyString.clear();
    numeric::defaultFormatSettings().currencyFormat = 0;

    // May throw db::OpenDeclined, which the constructor takes as a declined open needing no
    // further box.
    benchDatabase_->open();

    // After the open, each currency edit gets its decimals and display format from its field;
    // LabelA ends up showing the last row's display format, ITEMNUMERIC4's.
    for (const FormatColumn& column : formatColumns_)
        DecPointsCurrEdit(column.edit);
}

// Drops MyIniFile; it runs once, from the first accepted closeEvent.
void TForm1::FormClose(QObject*) { MyIniFile.reset(); }

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Applied here, once the window is laid out: a saved SQL panel height of 295 with 480 in all
    // gives sizes 185 and 295, while 600 is out of range and leaves the layout's sizes.
    if (restoredPanelHeight_) {
        const auto sizes = Splitter1->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        if (*restoredPanelHeight_ >= 0 && *restoredPanelHeight_ <= total)
            Splitter1->setSizes({total - *restoredPanelHeight_, *restoredPanelHeight_});
    }
    if (restoredPaneWidth_) {
        const auto sizes = Splitter2->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        if (*restoredPaneWidth_ >= 0 && *restoredPaneWidth_ <= total)
            Splitter2->setSizes({*restoredPaneWidth_, total - *restoredPaneWidth_});
    }
    // Cleared so that later show events, such as a restore from minimised, keep what the user set.
    restoredPanelHeight_.reset();
    restoredPaneWidth_.reset();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // closed_ makes a second close accept at once, without settling the row or saving the session
    // again.
    if (!closed_ && !settlePendingRow()) {
        event->ignore();
        return;
    }
    if (!closed_) {
        FormClose(this);
        IniPropStorFormMain.save();
        closed_ = true;
    }
    event->accept();
}

void TForm1::BitBtnCloseClick() { close(); }

// True when the window may close: nothing is in edit, or the row was written, discarded, or named
// on stderr after a signal. False keeps the window open with the row in edit.
bool TForm1::settlePendingRow()
{
    const db::DataSetState state = ZQueryInvItems.state();
    if (state != db::DataSetState::Edit && state != db::DataSetState::Insert)
        return true;
    if (closeRequested_) {
        // nobody to ask, and no box may open: typing still in a control is
        // named, not written
        std::vector<std::string> typed;
        for (const QString& name : DataSource1.typingFieldNames())
            typed.push_back(text(name));
        // After a signal, with nothing changed and nothing typed, the row is dropped without a
        // word.
        if (!ZQueryInvItems.modified() && typed.empty()) {
            ZQueryInvItems.cancel();
            return true;
        }
        // The signal's name for the stderr line, which starts with the application title, such as
        // "numbench: ", followed by discardedRowLine's text.
        const char* name = closingSignal_ == SIGTERM ? "SIGTERM"
            : closingSignal_ == SIGINT               ? "SIGINT"
            : closingSignal_ == SIGHUP               ? "SIGHUP"
                                                     : "a closing signal";
        std::fprintf(stderr, "%s: %s\n", text(environment_.applicationTitle).c_str(),
                     discardedRowLine(ZQueryInvItems, typed, name).c_str());
        ZQueryInvItems.cancel();
        return true;
    }
    // Text still in a control is written to its field first, so modified() below sees it.
    if (!DataSource1.writePendingTyping())
        return false;  // the refusal is shown; the typed text stays
    if (!ZQueryInvItems.modified()) {
        ZQueryInvItems.cancel();
        return true;
    }
    const PendingRowChoice choice = askAboutPendingRow(*environment_.dialogs, this, ZQueryInvItems);
    // The recursion runs at most once more: closeRequested_ is now set, so the signal branch
    // answers without a box.
    if (closeRequested_)
        return settlePendingRow();  // a signal ended the box: nobody answered
    switch (choice) {
    case PendingRowChoice::Save: try { ZQueryInvItems.post();
        } catch (const db::EditKept&) {
            // db::EditKept means the user chose to return to the row, so the close is refused
            // without a message.
            return false;
        } catch (const std::exception& error) {
            showException(error);  // the row stays in edit with its values
            return false;
        }
        return true;
    case PendingRowChoice::Discard: ZQueryInvItems.cancel(); return true;
    // GoBack falls through to false: the window stays open on the row.
    case PendingRowChoice::GoBack: break;
    }
    return false;
}

void TForm1::closeOnSignal(int signal)
{
    // A second signal while closing does nothing.
    if (closeRequested_)
        return;
    closeRequested_ = true;
    closingSignal_ = signal;
    if (scriptRunning_)
        ZSQLProcessor1.cancel();
    // close() runs closeEvent, which with closeRequested_ set settles the row without opening a
    // box.
    close();
    // ends every event loop, the one of an open box included; the handler
    // that opened it sees closeRequested() and changes nothing
    QCoreApplication::exit(0);
}

// ---------------------------------------------------------------- the database

void TForm1::ZConnectionMainInit() { benchDatabase_->configure(); }

void TForm1::BitBtnCreateDBClick() { benchDatabase_->create(); }

void TForm1::DataBaseCreate(const QString& path, const QString& keptAs)
{
    benchDatabase_->build(path.toStdString(), keptAs.toStdString());
}

// Adapters from BenchDatabase's std::string callbacks to the window: questions and messages go
// through its Dialogs, locks through databaseLock_, scripts come from the panes, and busy sets the
// wait cursor.
db::BenchDatabase::Callbacks TForm1::benchDatabaseAnswers()
{
    db::BenchDatabase::Callbacks answers;
    answers.ask = [this](const std::string& question, const std::string& location) {
        // The Dialogs answers map one to one onto BenchDatabase's.
        switch (
            environment_.dialogs->askYesNo(this, QString::fromStdString(question), QString::fromStdString(location))) {
        case Dialogs::Answer::Yes: return db::BenchDatabase::Answer::Yes;
        case Dialogs::Answer::No: return db::BenchDatabase::Answer::No;
        case Dialogs::Answer::Other: break;
        }
        return db::BenchDatabase::Answer::Other;
    };
    answers.tell = [this](const std::string& message) {
        environment_.dialogs->showMessage(this, QString::fromStdString(message));
    };
    // Lets BenchDatabase ask whether a closing signal has come.
    answers.closing = [this] { return closeRequested_; };
    answers.build = [this](const std::string& path, const std::string& keptAs) {
        DataBaseCreate(QString::fromStdString(path), QString::fromStdString(keptAs));
        databaseLock_.acquire(QString::fromStdString(path));  // the new file, for its other names
    };
    // Throws std::runtime_error naming the other process while another running program holds the
    // database's lock.
    answers.claim = [this](const std::string& path) { databaseLock_.acquire(QString::fromStdString(path)); };
    answers.scripts = [this] {
        return db::CreationScripts{scriptLines(*SynEditCreate), scriptLines(*SynEditCreateTerm),
                                   "the table script pane", "the trigger script pane"};
    };
    answers.runScript = [this](db::ScriptProcessor& processor) {
        scriptRunning_ = true;  // a closing signal cancels it
        // Clears scriptRunning_ when the run ends, also through an exception, so a later signal
        // does not cancel an idle processor.
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{scriptRunning_};
        runScriptWithProgress(this, processor, QString::fromStdString(processor.scriptName()));
    };
    // Each true must be matched by a false: Qt stacks override cursors, and restoreOverrideCursor
    // undoes only one.
    answers.busy = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    return answers;
}

// ---------------------------------------------------------------- format editors

int TForm1::GetFrmtDecPoints(const QString& S1) { return numeric::GetFrmtDecPoints(text(S1)); }

int TForm1::GetDecPoints(const QString& S1) { return numeric::GetDecPoints(text(S1)); }

const TForm1::FormatColumn& TForm1::formatColumnOf(const QLineEdit* box) const
{
    // A row matches by either its edit-format or its display-format box; any other box throws
    // std::invalid_argument.
    for (const FormatColumn& column : formatColumns_)
        if (column.editFormat == box || column.displayFormat == box)
            return column;
    throw std::invalid_argument("not a format box");
}

void TForm1::applyEditFormat(const QLineEdit* box)
{
    // The field, the currency edit's decimals and, when that column is current in the grid, the
    // key limit all follow the new edit format; refresh() then redraws the values with it.
    const FormatColumn& column = formatColumnOf(box);
    const QString format = box->text();
    column.field->setEditFormat(text(format));
    column.edit->setDecimalPlaces(static_cast<unsigned>(GetFrmtDecPoints(format)));
    // the grid's limit follows the edit format the user sees, not the one
    // of the last entry into the column
    if (currentColumnField() == column.field)
        fitCurrentColumnLimit();
    ZQueryInvItems.refresh();
}

void TForm1::applyDisplayFormat(const QLineEdit* box)
{
    // The display format goes to both the field and its currency edit, then refresh() shows it.
    const FormatColumn& column = formatColumnOf(box);
    const QString format = box->text();
    column.field->setDisplayFormat(text(format));
    column.edit->setDisplayFormat(format);
    ZQueryInvItems.refresh();
}

// The twelve change handlers below each pass their own box to applyEditFormat or
// applyDisplayFormat.
void TForm1::EditItemtest1EditFormatChange() { applyEditFormat(EditItemtest1EditFormat); }

void TForm1::EditItemtest1DisplayFormatChange() { applyDisplayFormat(EditItemtest1DisplayFormat); }

void TForm1::EditItemtest2EditFormatChange() { applyEditFormat(EditItemtest2EditFormat); }

void TForm1::EditItemtest2DisplayFormatChange() { applyDisplayFormat(EditItemtest2DisplayFormat); }

void TForm1::EditItemdecimal8EditFormatChange() { applyEditFormat(EditItemdecimal8EditFormat); }

void TForm1::EditItemdecimal8DisplayFormatChange() { applyDisplayFormat(EditItemdecimal8DisplayFormat); }

void TForm1::EditItemdecimal4EditFormatChange() { applyEditFormat(EditItemdecimal4EditFormat); }

void TForm1::EditItemdecimal4DisplayFormatChange() { applyDisplayFormat(EditItemdecimal4DisplayFormat); }

void TForm1::EditItemnumeric8EditFormatChange() { applyEditFormat(EditItemnumeric8EditFormat); }

void TForm1::EditItemnumeric8DisplayFormatChange() { applyDisplayFormat(EditItemnumeric8DisplayFormat); }

void TForm1::EditItemnumeric4EditFormatChange() { applyEditFormat(EditItemnumeric4EditFormat); }

void TForm1::EditItemnumeric4DisplayFormatChange() { applyDisplayFormat(EditItemnumeric4DisplayFormat); }

int TForm1::DecPointsCurrEdit(QObject* Sender)
{
    // Throws std::bad_cast for any sender that is not a currency edit.
    auto* edit = qobject_cast<widgets::DBCurrEdit*>(Sender);
    if (!edit)
        throw std::bad_cast();
    const db::Field& field = ZQueryInvItems.fieldByName(text(edit->dataField()));
    const db::NumericFormats formats = db::numericFormatsOf(field);
    // Returns the decimals counted in the field's edit format, after setting them and the display
    // format on the edit and showing the display format in LabelA.
    const int decimals = numeric::GetFrmtDecPoints(formats.editFormat);
    edit->setDecimalPlaces(static_cast<unsigned>(decimals));
    edit->setDisplayFormat(QString::fromStdString(formats.displayFormat));
    LabelA->setText(QString::fromStdString(formats.displayFormat));
    LabelA->adjustSize();
    // LabelA has just changed width, so the strip's minimum is checked again.
    keepStripClearOfLabelA();
    return decimals;
}

// ---------------------------------------------------------------- decimals spinner

void TForm1::SpinEdit1Change()
{
    // The spinner's count of decimals drives ITEMTEST1's edit format, its calculator's limit and
    // its currency edit.
    const int zeros = SpinEdit1->value();
    const QString format
        = QString::fromStdString(numeric::formatWithZeroDecimals(text(EditItemtest1EditFormat->text()), zeros));
    if (format != EditItemtest1EditFormat->text())
        EditItemtest1EditFormat->setText(format);  // runs its change handler
    // A calculator edit's tag is the decimal limit that RxDBCalcEditAllKeyPress reads.
    RxDBCalcEditItemTest11->setTag(zeros);
    // Set directly to the spinner's count, after any run of the format handler has set it from the
    // format text.
    RxDBCurrEditItemTest1->setDecimalPlaces(static_cast<unsigned>(zeros));
    LabelSpin->setText(QStringLiteral(" CurrEd.: ") + QString::number(RxDBCurrEditItemTest1->decimalPlaces()));
    ZQueryInvItems.refresh();
}

// ---------------------------------------------------------------- grid column entry and key filter

void TForm1::RxDBGrid1ColEnter()
{
    auto* grid = senderAs<widgets::DBGrid>();
    const db::Field* current = grid->selectedField();
    if (!current)
        return;  // no column to enter while the query is closed
    LabelRxDBCalcEditAll->setText(QString::fromStdString(current->displayName()) + QStringLiteral("  "));
    // The grid's field is read-only here, so the query's field of the same name takes the tag.
    db::Field& field = ZQueryInvItems.fieldByName(current->fieldName());
    const db::NumericFormats formats = db::numericFormatsOf(field);
    // Only a numeric field shows the shared calculator edit and its caption; the tag is set for
    // every column.
    const bool numeric = formats.kind != numeric::FieldKind::None;
    if (numeric)
        RxDBCalcEditAll->setDataField(QString::fromStdString(field.fieldName()));
    RxDBCalcEditAll->setVisible(numeric);
    LabelRxDBCalcEditAll->setVisible(numeric);
    field.setTag(numeric::allowedDecimals(formats.editFormat));
}

void TForm1::RxDBGrid1KeyPress(QChar& Key)
{
    auto* grid = senderAs<widgets::DBGrid>();
    const db::Field* current = grid->selectedField();
    if (!current)
        return;
    const int limit = ZQueryInvItems.fieldByName(current->fieldName()).tag();
    // The editor's text, its selection (which the key would replace) and the limit from the
    // field's tag decide; a refused key is set to a null QChar.
    if (numeric::keyExceedsDecimals(text(grid->inplaceEditorText()), grid->inplaceSelStart(), grid->inplaceSelLength(),
                                    Key.unicode(), limit))
        Key = QChar();
}

// ---------------------------------------------------------------- calculator edits and edit-on-click

void TForm1::RxDBCalcEditAllEnter()
{
    auto* edit = senderAs<widgets::DBCalcEdit>();
    const db::Field& field = ZQueryInvItems.fieldByName(text(edit->dataField()));
    // an empty edit format limits nothing, as in the grid
    edit->setTag(numeric::allowedDecimals(db::numericFormatsOf(field).editFormat));
}

void TForm1::RxDBCalcEditAllKeyPress(QChar& Key)
{
    auto* edit = senderAs<widgets::DBCalcEdit>();
    const QLineEdit* line = edit->lineEdit();
    // With no selection the key goes in at the caret: start is the cursor position and length is
    // 0.
    const int selectionStart = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    const int selectionLength = line->hasSelectedText() ? static_cast<int>(line->selectedText().size()) : 0;
    if (numeric::keyExceedsDecimals(text(edit->text()), selectionStart, selectionLength, Key.unicode(), edit->tag()))
        Key = QChar();
}

// A mouse press on a data-aware edit puts the current row into edit.
void TForm1::RxDBEditMouseDown() { ZQueryInvItems.edit(); }

// ---------------------------------------------------------------- precision map

void TForm1::BitBtnDriversClick()
{
    // Made on first use and kept: its folder is the conformance folder beside the executable, and
    // a conformance tool that is not executable is passed on as empty.
    if (!DriverMatrixDialog1) {
        const QString folder = QFileInfo(environment_.executablePath).absolutePath() + QStringLiteral("/conformance");
        QString tool = environment_.conformanceTool;
        if (!QFileInfo(tool).isExecutable())
            tool.clear();
        DriverMatrixDialog1 = new widgets::DriverMatrixDialog(folder, tool, this);
    }
    DriverMatrixDialog1->showMatrix();
}

void TForm1::BitBtnPrecisionMapClick()
{
    if (!PrecisionMapDialog1) {
        // the live table's own types and the formats the user set, read when the map may be stale
        const auto input = [this] {
            widgets::PrecisionMapInput in;
            in.clientLibrary = db::clientLibraryPath(text(environment_.executablePath));
            // While the query is open its own table description is used; when it is closed, the
            // INVITEMS table is read through the connection.
            in.columns = roundtrip::mapColumns(ZQueryInvItems.active()
                                                   ? ZQueryInvItems.tableDescription()
                                                   : db::TableDescription::read(ZConnectionMain, "INVITEMS"),
                                               ZQueryInvItems);
            // A copy of the settings as they are when input runs, so locale reloads and
            // FormCreate's currency changes show up.
            in.formatSettings = numeric::defaultFormatSettings();
            return in;
        };
        PrecisionMapDialog1 = new widgets::PrecisionMapDialog(input, &DataSource1, this);
    }
    PrecisionMapDialog1->showMap();
}
