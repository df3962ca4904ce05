#pragma once

#include <stdexcept>
#include <string>

namespace db {

// Every failure of the data layer. The message is what the user should read:
// Firebird's own text for engine errors, the layer's own text otherwise.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const std::string& message, long engineCode = 0)
        : std::runtime_error(message), engineCode_(engineCode) {}
    // The first GDS code of the engine's status vector, 0 for the layer's own errors.
    long engineCode() const { return engineCode_; }

private:
    long engineCode_;
};

}  // namespace db
