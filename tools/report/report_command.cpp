#include "report_command.h"

#include "command_line.h"
#ifdef NUMBENCH_REPORT_PLOT
#include "plot_command.h"
#endif
#include "db/connection_settings.h"
#include "roundtrip/corpus.h"
#include "roundtrip/report.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

namespace report_tool {

using namespace roundtrip;

namespace {

int writeCorpus(db::Connection& connection, const Command& command, std::ostream& err)
{
    std::ofstream file(*command.corpusFile, std::ios::binary | std::ios::trunc);
    if (!file)
        throw UsageError{"cannot write the corpus to " + *command.corpusFile + ": " + std::strerror(errno)};
    CorpusWriter writer(corpusFormatOf(*command.corpusFile), file);
    buildCorpus(connection, command.corpusValues, command.corpusSeed, [&](const CorpusEntry& entry) {
        writer.add(entry);
        return static_cast<bool>(file);
    });
    file.close();
    if (!file) {
        err << "numbench-report: the corpus could not be written completely to " << *command.corpusFile << "\n";
        return 2;
    }
    return 0;
}

}  // namespace

int reportCommand(const std::vector<std::string>& arguments, const std::string& executablePath, std::istream& in,
                  std::ostream& out, std::ostream& err)
{
    Command command;
    try {
        command = parseCommand(arguments, in);
        if (command.help) {
            out << HelpText;
            return 0;
        }
        if (command.settings.values.empty() && !command.corpusFile && !command.plotFile)
            throw UsageError{"no values given: pass them as arguments or with --file FILE"};
        if (!command.settings.values.empty() && command.corpusFile)
            throw UsageError{"--corpus writes values of its own: give it no values"};
        if (command.plotFile) {
#ifdef NUMBENCH_REPORT_PLOT
            if (!plotFileKnown(*command.plotFile))
                throw UsageError{"--plot " + *command.plotFile
                                 + ": the picture's kind is taken from the file's extension, .svg or .png"};
#else
            throw UsageError{"--plot is not available: this numbench-report was built without Qt"};
#endif
        }
    } catch (const UsageError& error) {
        err << "numbench-report: " << error.message << "\nTry 'numbench-report --help' for the options.\n";
        return 2;
    }

    try {
        const auto tableScript = command.tableScript ? readScript(*command.tableScript) : defaultTableScript();
        const auto triggerScript = command.triggerScript ? readScript(*command.triggerScript) : defaultTriggerScript();
#ifdef NUMBENCH_REPORT_PLOT
        if (command.plotFile) {
            const PlotRequest request{*command.plotFile,        tableScript, triggerScript, command.settings.masks,
                                      command.settings.formatSettings, command.localeName};
            const int status = plotCommand(request, db::clientLibraryPath(executablePath), err);
            if (status != 0 || (command.settings.values.empty() && !command.corpusFile))
                return status;
        }
#endif
        std::unique_ptr<ScratchDatabase> database;
        try {
            database = std::make_unique<ScratchDatabase>(db::clientLibraryPath(executablePath), tableScript,
                                                         triggerScript);
        } catch (const db::DatabaseError& error) {
            err << "numbench-report: the report's temporary database could not be built: " << error.what()
                << "\nThe Firebird runtime must lie in fb464/ beside numbench-report (building the target lays it"
                   " out there), and a given --script must run on Firebird 4.\n";
            return 2;
        }
        if (command.corpusFile)
            return writeCorpus(database->connection(), command, err);
        RoundTrips trips(database->connection(), command.settings);
        // an expectation that checks nothing is a mistake in the command, not a pass
        for (const Expectation& expectation : command.expectations)
            if (std::none_of(trips.columns().begin(), trips.columns().end(),
                             [&](const ReportColumn& column) { return expectation.appliesTo(column); }))
                throw UsageError{"--expect " + expectation.text + " applies to none of the columns reported"};

        struct Tally {
            size_t applicable = 0;
            std::vector<std::string> failures;
        };
        std::vector<Tally> tallies(command.expectations.size());
        ReportWriter writer(command.format, out);
        for (const std::string& value : command.settings.values)
            for (const ReportRow& row : trips.run(value)) {
                writer.add(row);
                for (size_t e = 0; e < command.expectations.size(); ++e) {
                    const Expectation& expectation = command.expectations[e];
                    if (!expectation.appliesTo({row.column, row.typeName}))
                        continue;
                    ++tallies[e].applicable;
                    if (!expectation.holdsFor(row))
                        tallies[e].failures.push_back(
                            row.column + " " + row.typed
                            + (row.cell.fieldValue.empty() ? "" : " -> " + row.cell.fieldValue) + ": "
                            + describe(row.trip));
                }
            }
        writer.finish();

        int status = 0;
        for (size_t e = 0; e < tallies.size(); ++e) {
            const Tally& tally = tallies[e];
            if (tally.failures.empty())
                continue;
            status = 1;
            err << "expectation " << command.expectations[e].text << " failed for " << tally.failures.size()
                << " of " << tally.applicable << " values:\n";
            constexpr size_t Shown = 20;
            for (size_t i = 0; i < std::min(tally.failures.size(), Shown); ++i)
                err << "  " << tally.failures[i] << "\n";
            if (tally.failures.size() > Shown)
                err << "  and " << tally.failures.size() - Shown << " more\n";
        }
        return status;
    } catch (const UsageError& error) {
        err << "numbench-report: " << error.message << "\n";
        return 2;
    } catch (const std::invalid_argument& error) {
        err << "numbench-report: " << error.what() << "\nTry 'numbench-report --help' for the options.\n";
        return 2;
    } catch (const std::exception& error) {
        err << "numbench-report: " << error.what()
            << "\nA given --script must create INVITEMS with the window's eleven columns and their field types.\n";
        return 2;
    }
}

}  // namespace report_tool
