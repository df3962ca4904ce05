#include "db/script_processor.h"

namespace db {

namespace {
constexpr size_t QuotedStatementLimit = 600;
}

std::vector<std::string> ScriptProcessor::statements() const
{
    std::string text;
    for (size_t i = 0; i < script_.size(); ++i) {
        if (i)
            text += '\n';
        text += script_[i];
    }
    return splitScript(text, delimiterType_, delimiter_);
}

void ScriptProcessor::execute()
{
    if (!connection_)
        throw DatabaseError("The script processor has no connection");
    connection_->ensureConnected();
    for (const std::string& statement : statements()) {
        try {
            connection_->executeImmediate(statement);
        } catch (const DatabaseError& error) {
            std::string shown = statement.size() > QuotedStatementLimit
                                    ? statement.substr(0, QuotedStatementLimit) + " ..."
                                    : statement;
            throw DatabaseError(std::string(error.what()) + "\n\nThe failing statement:\n" + shown,
                                error.engineCode());
        }
    }
}

}  // namespace db
