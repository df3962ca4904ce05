#pragma once
// Runs a script statement by statement on a connection, committing each.

#include "db/connection.h"
#include "db/script_splitter.h"

#include <string>
#include <vector>

namespace db {

class ScriptProcessor {
public:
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

    const std::vector<std::string>& script() const { return script_; }
    void setScript(std::vector<std::string> lines) { script_ = std::move(lines); }
    void clearScript() { script_.clear(); }

    // The statements the script splits into, in order.
    std::vector<std::string> statements() const;
    // Runs them in order, connecting first when needed. The first failing
    // statement raises the engine's message with the statement's text, and
    // the statements after it do not run.
    void execute();

private:
    Connection* connection_ = nullptr;
    std::string delimiter_ = ";";
    DelimiterType delimiterType_ = DelimiterType::Default;
    bool paramCheck_ = false;
    std::vector<std::string> script_;
};

}  // namespace db
