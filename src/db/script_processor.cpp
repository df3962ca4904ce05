/*
 * Runs a script of SQL statements one by one on a connection and rewrites engine errors so their
 * positions refer to the script. The script's lines are joined with newlines and split into pieces
 * with offsets, and each piece is run with executeImmediate. running_ and cancelled_ are set under
 * runGuard_ and cleared when a run ends by any path.
 */
#include "db/script_processor.h"

#include <firebird/Interface.h>

#include <algorithm>
#include <regex>

namespace db {

namespace {
constexpr size_t QuotedStatementLimit = 600;
}

std::string withScriptPositions(const std::string& message, const std::string& statement, int firstLine,
                                int firstColumn)
{
    static const std::regex position(R"(line (-?\d+), column (-?\d+))");
    const long lines = 1 + std::count(statement.begin(), statement.end(), '\n');
    std::string result;
    auto from = message.cbegin();
    for (std::sregex_iterator it(message.begin(), message.end(), position), end; it != end; ++it) {
        const std::smatch& match = *it;
        result.append(from, match[0].first);
        long line = 0, column = 0;
        try {
            line = std::stol(match[1].str());
            column = std::stol(match[2].str());
        } catch (const std::exception&) {
            line = 0;  // too long to be a position in this statement
        }
        if (line >= 1 && line <= lines && column >= 1) {
            const long scriptLine = firstLine + line - 1;
            const long scriptColumn = line == 1 ? firstColumn + column - 1 : column;
            result += "line " + std::to_string(scriptLine) + ", column " + std::to_string(scriptColumn);
        } else {
            // Positions beyond the statement, or too long for stol, name only where the statement
            // starts.
            result += "in the statement that begins on line " + std::to_string(firstLine);
        }
        from = match[0].second;
    }
    result.append(from, message.cend());
    return result;
}

std::string ScriptProcessor::scriptText() const
{
    std::string text;
    for (size_t i = 0; i < script_.size(); ++i) {
        if (i)
            text += '\n';
        text += script_[i];
    }
    return text;
}

std::vector<std::string> ScriptProcessor::statements() const
{
    return splitScript(scriptText(), delimiterType_, delimiter_);
}

void ScriptProcessor::execute(const Progress& progress)
{
    if (!connection_)
        throw DatabaseError("The script processor has no connection");
    {
        std::lock_guard lock(runGuard_);
        running_ = true;
    }
    // Clears running_ and cancelled_ on every exit, a throw included, so a cancel does not carry
    // into the next run.
    struct Ended {
        ScriptProcessor& processor;
        ~Ended()
        {
            std::lock_guard lock(processor.runGuard_);
            processor.running_ = false;
            processor.cancelled_ = false;
        }
    } ended{*this};
    connection_->ensureConnected();
    const std::string text = scriptText();
    const std::vector<ScriptPiece> pieces = splitScriptPieces(text, delimiterType_, delimiter_);
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Cancellation is only checked here between statements; cancel also calls cancelOperation
        // on the connection.
        if (cancelled_)
            throw DatabaseError("The run of " + scriptName_ + " was cancelled before statement " + std::to_string(i + 1)
                                    + " of " + std::to_string(pieces.size()),
                                isc_cancelled);
        if (progress)
            progress(i + 1, pieces.size());
        const std::string statement = text.substr(pieces[i].offset, pieces[i].length);
        try {
            connection_->executeImmediate(statement);
        } catch (const DatabaseError& error) {
            const size_t offset = pieces[i].offset;
            const int line = lineAt(text, offset);
            // The column is 1-based from the last newline before the piece: in ab, newline, cd, a
            // piece at offset 3 is column 1.
            const size_t newline = offset == 0 ? std::string::npos : text.rfind('\n', offset - 1);
            const int column = static_cast<int>(offset - (newline == std::string::npos ? 0 : newline + 1) + 1);
            const std::string shown = statement.size() > QuotedStatementLimit
                ? statement.substr(0, QuotedStatementLimit) + " ..."
                : statement;
            // The engine's codes are passed on, and a statement over 600 characters is quoted cut
            // at 600 with " ..." appended.
            throw DatabaseError(withScriptPositions(error.what(), statement, line, column)
                                    + "\n\nThe failing statement (" + std::to_string(i + 1) + " of "
                                    + std::to_string(pieces.size()) + ", line " + std::to_string(line) + " of "
                                    + scriptName_ + "):\n" + shown,
                                error.engineCodes());
        }
    }
}

void ScriptProcessor::cancel()
{
    std::lock_guard lock(runGuard_);
    // A cancel outside a run is dropped, so it cannot stop the next run before it starts.
    if (!running_)
        return;
    cancelled_ = true;
    if (connection_)
        connection_->cancelOperation();
}

}  // namespace db
