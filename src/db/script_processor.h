#pragma once
// Runs a script statement by statement on a connection, committing each.

#include "db/connection.h"
#include "db/script_splitter.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace db {

class ScriptProcessor {
public:
    // Told before a statement runs: its number (from 1) and how many the
    // script holds. Called on the thread that runs the script.
    using Progress = std::function<void(size_t number, size_t count)>;

    Connection* connection() const { return connection_; }
    void setConnection(Connection* connection) { connection_ = connection; }
    const std::string& delimiter() const { return delimiter_; }
    void setDelimiter(std::string value) { delimiter_ = std::move(value); }
    DelimiterType delimiterType() const { return delimiterType_; }
    void setDelimiterType(DelimiterType type) { delimiterType_ = type; }
    // Off: a ':' in a script is plain text, never a parameter marker. The
    // processor binds no parameters, so this is only kept as a setting.
    bool paramCheck() const { return paramCheck_; }
    void setParamCheck(bool value) { paramCheck_ = value; }
    // How an error names where the script came from ("the table script").
    const std::string& scriptName() const { return scriptName_; }
    void setScriptName(std::string name) { scriptName_ = std::move(name); }

    const std::vector<std::string>& script() const { return script_; }
    void setScript(std::vector<std::string> lines) { script_ = std::move(lines); }
    void clearScript() { script_.clear(); }

    // The statements the script splits into, in order.
    std::vector<std::string> statements() const;
    // Runs them in order, connecting first when needed. The first failing
    // statement raises the engine's message, its positions given as lines
    // of the script, with the statement's text; the statements after it do
    // not run.
    void execute(const Progress& progress = {});
    // From another thread while execute runs: the running statement is
    // stopped through the engine and no further one starts. execute then
    // raises the engine's "operation was cancelled".
    void cancel();

private:
    std::string scriptText() const;

    Connection* connection_ = nullptr;
    std::string delimiter_ = ";";
    DelimiterType delimiterType_ = DelimiterType::Default;
    bool paramCheck_ = false;
    std::string scriptName_ = "the script";
    std::vector<std::string> script_;
    // A cancel counts from the moment execute starts until it returns; one
    // that comes later must not stop the next run.
    std::mutex runGuard_;
    bool running_ = false;
    std::atomic<bool> cancelled_{false};
};

// The engine's message for a statement that starts on `firstLine` (and in
// `firstColumn` there) of its script: "line L, column C" counted inside the
// statement becomes the script's line and column. A position outside the
// statement (the engine reports nonsense for some unterminated texts) is
// replaced by the statement's first line.
std::string withScriptPositions(const std::string& message, const std::string& statement, int firstLine,
                                int firstColumn);

}  // namespace db
