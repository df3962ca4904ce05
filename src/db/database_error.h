#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace db {

// Every failure of the data layer. The message is what the user should read:
// Firebird's own text for engine errors, the layer's own text otherwise.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string& message, long engineCode = 0)
        : std::runtime_error(message),
          engineCodes_(engineCode ? std::vector<long>{engineCode} : std::vector<long>{})
    {
    }
    DatabaseError(const std::string& message, std::vector<long> engineCodes)
        : std::runtime_error(message),
          engineCodes_(std::move(engineCodes))
    {
    }
    // The first GDS code of the engine's status vector, 0 for the layer's own errors.
    long engineCode() const { return engineCodes_.empty() ? 0 : engineCodes_.front(); }
    // Every GDS code of the status vector, in order: the first says what
    // failed, the later ones often say why (an I/O error, then its cause).
    const std::vector<long>& engineCodes() const { return engineCodes_; }
    bool hasEngineCode(long code) const
    {
        return std::find(engineCodes_.begin(), engineCodes_.end(), code) != engineCodes_.end();
    }

private:
    std::vector<long> engineCodes_;
};

// A write found its row changed or gone in the table since the user read
// it; nothing was written and the row stays in edit with the typed values.
class RowConflictError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

// The user chose to go back to the row in edit: nothing was written, and
// there is nothing more to say.
class EditKept : public DatabaseError {
public:
    EditKept() : DatabaseError("The row stays in edit; nothing was written.") { }
};

}  // namespace db
