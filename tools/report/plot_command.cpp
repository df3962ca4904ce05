/*
 * Draws the precision map as a picture file. A scratch database is built from the scripts, the
 * INVITEMS numeric fields get the requested masks, and their columns are probed. The chart is then
 * written through a Qt GUI application that is created on first use without a screen. Errors come
 * back as status 2 with a message, except a refused script, which is rethrown.
 */
#include "plot_command.h"

#include "chart/precision_chart.h"
#include "db/invitems_fields.h"
#include "db/query.h"
#include "roundtrip/precision_map.h"

#include <QGuiApplication>
#include <QLocale>

#include <cctype>
#include <cstdio>
#include <memory>
#include <ostream>

namespace report_tool {

namespace {

// Fonts need a GUI application; a picture written to a file needs no screen.
void ensureGuiApplication()
{
    // An existing application is kept as it is: Qt allows only one.
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's notes about the desktop session are no business of a command's error stream
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "numbench-report: %s\n", qPrintable(message));
    });
    // Static, because QGuiApplication keeps references to argc and argv for its whole life, and
    // the application itself must outlive this call.
    static int argc = 1;
    static char name[] = "numbench-report";
    static char* argv[] = {name, nullptr};
    static QGuiApplication application(argc, argv);
}

}  // namespace

bool plotFileKnown(const std::string& path)
{
    const auto dot = path.rfind('.');
    // A dot inside a directory name, as in "out.d/chart", is no extension.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
        return false;
    std::string extension = path.substr(dot + 1);
    // Lowered so that .SVG and .Png are accepted too.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == "svg" || extension == "png";
}

int plotCommand(const PlotRequest& request, const std::string& clientLibrary, std::ostream& err)
{
    std::unique_ptr<roundtrip::ScratchDatabase> database;
    try {
        database = std::make_unique<roundtrip::ScratchDatabase>(clientLibrary, request.scripts);
    } catch (const roundtrip::ScriptRefused&) {
        throw;
    } catch (const std::exception& error) {
        err << "numbench-report: the temporary database for the plot could not be built: " << error.what()
            << "\nThe Firebird runtime must lie in fb464/ beside numbench-report, and a given --script must run on"
               " Firebird 4.\n";
        return 2;
    }
    try {
        // the fields the window shows the table with, under the masks asked for
        db::Query fields;
        db::addInvItemsFields(fields);
        for (int i = 0; i < fields.fieldCount(); ++i)
            if (db::NumericField* field = fields.field(i).numeric()) {
                const auto masks = request.masks.find(field->fieldName());
                // A column with no entry in the masks gets empty formats, not the ones it had.
                field->setEditFormat(masks == request.masks.end() ? "" : masks->second.editFormat);
                field->setDisplayFormat(masks == request.masks.end() ? "" : masks->second.displayFormat);
            }
        const auto columns
            = roundtrip::mapColumns(db::TableDescription::read(database->connection(), "INVITEMS"), fields);
        if (columns.empty()) {
            err << "numbench-report: INVITEMS has no numeric column to plot\n";
            return 2;
        }
        const auto map = roundtrip::probeColumns(database->connection(), columns, request.formatSettings);
        // Created only after probing, so a failed probe never starts Qt.
        ensureGuiApplication();
        const QLocale locale = request.localeName ? QLocale(QString::fromStdString(*request.localeName)) : QLocale();
        chart::writeChart(*map, QString::fromStdString(request.path), locale);
        return 0;
    } catch (const std::exception& error) {
        err << "numbench-report: " << error.what() << "\n";
        return 2;
    }
}

}  // namespace report_tool
