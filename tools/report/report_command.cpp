/*
 * Runs numbench-report from parsed arguments to exit status. Usage is checked first, before any
 * value is read. Then the first value is read before the scratch database is built, and an
 * optional plot is drawn. After that, either the corpus is written, or each value goes through
 * RoundTrips, its rows to the ReportWriter and to each applicable expectation's tally. A
 * StopSignals object, when given, is checked after each step, and a stop becomes the
 * 128-plus-signal status; otherwise statuses are 0, 1 when an expectation fails and 2 for usage or
 * database errors.
 */
#include "report_command.h"

#include "command_line.h"
#ifdef NUMBENCH_REPORT_PLOT
#include "plot_command.h"
#endif
#include "db/connection_settings.h"
#include "roundtrip/corpus.h"
#include "roundtrip/report.h"
#include "roundtrip/stop_signals.h"
#include "value_reader.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

namespace report_tool {

using namespace roundtrip;

namespace {

std::string signalName(int number)
{
    switch (number) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGPIPE: return "SIGPIPE";
    default: return "signal " + std::to_string(number);
    }
}

// The status of a run a signal ended; said on standard error unless the
// reader that went away was ours.
int stoppedBy(int number, size_t valuesReported, std::ostream& err)
{
    // A broken pipe means the report's reader left, so no message is written then, only the
    // status: with SIGPIPE as 13, that is 128 + 13 = 141.
    if (number != SIGPIPE)
        err << "numbench-report: stopped by " << signalName(number) << " after " << valuesReported
            << " values; the values after them were not tried, and the temporary database is removed\n";
    return 128 + number;
}

// An expectation's count, and the first few values that broke it.
struct Tally {
    // Only the first 20 failures are kept as text; the rest are only counted.
    static constexpr size_t Shown = 20;
    size_t applicable = 0, failed = 0;
    std::vector<std::string> shown;
};

int writeCorpus(db::Connection& connection, const Command& command, std::ostream& err)
{
    std::ofstream file(*command.corpusFile, std::ios::binary | std::ios::trunc);
    if (!file)
        throw UsageError{"cannot write the corpus to " + *command.corpusFile + ": " + std::strerror(errno)};
    CorpusWriter writer(corpusFormatOf(*command.corpusFile), file);
    // The callback reports whether the file is still good, letting buildCorpus learn of a failed
    // write.
    buildCorpus(connection, command.corpusValues, command.corpusSeed, [&](const CorpusEntry& entry) {
        writer.add(entry);
        return static_cast<bool>(file);
    });
    // Closing flushes, so a write that fails only at the flush still shows up in the check below.
    file.close();
    if (!file) {
        err << "numbench-report: the corpus could not be written completely to " << *command.corpusFile << "\n";
        return 2;
    }
    return 0;
}

}  // namespace

int reportCommand(const std::vector<std::string>& arguments, const std::string& executablePath, std::istream& in,
                  std::ostream& out, std::ostream& err, StopSignals* stop)
{
    // Without a StopSignals object nothing ever counts as stopped.
    const auto stopped = [&] { return stop && stop->stopped(); };
    Command command;
    try {
        command = parseCommand(arguments);
        if (command.help) {
            out << HelpText;
            return 0;
        }
        // --corpus and --plot are the only runs that need no values.
        if (command.values.empty() && !command.corpusFile && !command.plotFile)
            throw UsageError{"no values given: pass them as arguments or with --file FILE"};
        if (!command.values.empty() && command.corpusFile)
            throw UsageError{"--corpus writes values of its own: give it no values"};
        if (command.plotFile) {
#ifdef NUMBENCH_REPORT_PLOT
            // The extension is checked now, before any value is read or database built.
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

    size_t valuesReported = 0;
    try {
        ValueReader values(command.values, in);
        // the first value before the database: no database for nothing
        std::optional<std::string> value = command.corpusFile ? std::nullopt : values.next();
        // A signal during the wait for the first value ends the run before a database is made,
        // with a count of 0.
        if (stopped())
            return stoppedBy(stop->signal(), 0, err);
        // Sources that were given but held only blank lines leave no value.
        if (!value && !command.corpusFile && !command.plotFile)
            throw UsageError{"no values given: the files hold none"};

        // a refused statement is named by the file the user gave
        const db::CreationScripts scripts{
            command.tableScript ? readScript(*command.tableScript, "--script") : defaultTableScript(),
            command.triggerScript ? readScript(*command.triggerScript, "--trigger-script") : defaultTriggerScript(),
            command.tableScript.value_or("the default table script"),
            command.triggerScript.value_or("the default trigger script")};
#ifdef NUMBENCH_REPORT_PLOT
        if (command.plotFile) {
            const PlotRequest request{*command.plotFile, scripts, command.settings.masks,
                                      command.settings.formatSettings, command.localeName};
            const int status = plotCommand(request, db::clientLibraryPath(executablePath), err);
            // After a plot, the run goes on only when there are values or a corpus to write; a
            // failed plot ends it.
            if (status != 0 || (!value && !command.corpusFile))
                return status;
        }
#endif
        std::unique_ptr<ScratchDatabase> database;
        try {
            database = std::make_unique<ScratchDatabase>(db::clientLibraryPath(executablePath), scripts, stop);
        } catch (const BuildStopped&) {
            return stoppedBy(stop->signal(), 0, err);
        } catch (const db::DatabaseError& error) {
            err << "numbench-report: the report's temporary database could not be built: " << error.what()
                << "\nThe Firebird runtime must lie in fb464/ beside numbench-report (building the target lays it"
                   " out there), and a given --script must run on Firebird 4.\n";
            return 2;
        }
        if (command.corpusFile) {
            const int status = writeCorpus(database->connection(), command, err);
            // A stop during the corpus overrides the write status.
            return stopped() ? stoppedBy(stop->signal(), 0, err) : status;
        }
        RoundTrips trips(database->connection(), command.settings);
        // an expectation that checks nothing is a mistake in the command, not a pass
        for (const Expectation& expectation : command.expectations)
            if (std::none_of(trips.columns().begin(), trips.columns().end(),
                             [&](const ReportColumn& column) { return expectation.appliesTo(column); }))
                throw UsageError{"--expect " + expectation.text + " applies to none of the columns reported"};

        // One tally per expectation, in the same order as command.expectations.
        std::vector<Tally> tallies(command.expectations.size());
        ReportWriter writer(command.format, out, trips.columns());
        // Flushed so that whatever the writer puts out before the first row is seen before the
        // first value runs.
        out.flush();
        // Each pass reads the next value only after the previous one is written and tallied.
        for (; value && !stopped(); value = values.next()) {
            const auto& rows = trips.run(*value);
            // a signal during the value may have cut its statements short: its rows say nothing
            if (stopped())
                break;
            // one row per column, in the columns' order
            for (size_t c = 0; c < rows.size(); ++c) {
                const ReportRow& row = rows[c];
                writer.add(row);
                for (size_t e = 0; e < command.expectations.size(); ++e) {
                    const Expectation& expectation = command.expectations[e];
                    // Tallies count only rows whose column the expectation applies to, so
                    // applicable can differ between expectations.
                    if (!expectation.appliesTo(trips.columns()[c]))
                        continue;
                    Tally& tally = tallies[e];
                    ++tally.applicable;
                    if (expectation.holdsFor(row))
                        continue;
                    // The counter rises for every failure, but text is kept only while it is
                    // within the first 20.
                    if (++tally.failed <= Tally::Shown)
                        tally.shown.push_back(row.column + " " + row.typed
                                              + (row.cell.fieldValue.empty() ? "" : " -> " + row.cell.fieldValue) + ": "
                                              + describe(row.trip));
                }
            }
            // whoever reads the report sees each value as soon as it is done
            out.flush();
            ++valuesReported;
        }
        // finish is called even after a stop, before the stop is reported.
        writer.finish();
        if (stopped())
            return stoppedBy(stop->signal(), valuesReported, err);

        int status = 0;
        for (size_t e = 0; e < tallies.size(); ++e) {
            const Tally& tally = tallies[e];
            if (tally.failed == 0)
                continue;
            // Any failed expectation makes the status 1, and all of them are listed, not only the
            // first; e.g. 25 failures of 40 print 20 lines, then "and 5 more".
            status = 1;
            err << "expectation " << command.expectations[e].text << " failed for " << tally.failed << " of "
                << tally.applicable << " values:\n";
            for (const std::string& failure : tally.shown)
                err << "  " << failure << "\n";
            if (tally.failed > Tally::Shown)
                err << "  and " << tally.failed - Tally::Shown << " more\n";
        }
        return status;
    } catch (const UsageError& error) {
        // Rows already written come out before the message.
        out.flush();
        err << "numbench-report: " << error.message << "\n";
        return 2;
    } catch (const ScriptRefused& refusal) {
        out.flush();
        for (const std::string& line : refusal.lines())
            err << "numbench-report: " << line << "\n";
        err << "numbench-report: nothing was run: the scripts of the report's temporary database may not make or"
               " name files, load outside code or run SQL text that cannot be read first, wherever a path points\n";
        return 2;
    } catch (const std::invalid_argument& error) {
        err << "numbench-report: " << error.what() << "\nTry 'numbench-report --help' for the options.\n";
        return 2;
    } catch (const std::exception& error) {
        // An exception while stopping is taken as the stop's doing and reported as the signal.
        if (stopped())
            return stoppedBy(stop->signal(), valuesReported, err);
        err << "numbench-report: " << error.what()
            << "\nA given --script must create INVITEMS with the window's eleven columns and their field types.\n";
        return 2;
    }
}

}  // namespace report_tool
