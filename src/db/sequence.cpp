/*
 * Reads a generator's next value with a one-row select over RDB$DATABASE in a transaction of its
 * own, and builds the quoted identifier that names the generator in that select.
 */
#include "db/sequence.h"

#include "db/statement.h"
#include "db/value_codec.h"

#include <cctype>
#include <vector>

namespace db {

std::string quotedIdentifier(std::string_view name, bool alreadyExact)
{
    std::string quoted = "\"";
    for (char c : name) {
        // A quote inside the name is doubled. For example, ab"c without alreadyExact becomes
        // "AB""C".
        if (c == '"')
            quoted += '"';
        quoted += alreadyExact ? c : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return quoted + "\"";
}

std::int64_t Sequence::nextValue()
{
    if (!connection_)
        throw DatabaseError("The sequence " + sequenceName_ + " has no connection");
    if (sequenceName_.empty())
        throw DatabaseError("The sequence has no name");
    connection_->ensureConnected();
    Transaction transaction(*connection_);
    Statement statement(*connection_, transaction,
                        "SELECT NEXT VALUE FOR " + quotedIdentifier(sequenceName_) + " FROM RDB$DATABASE");
    // The row buffer is sized by the prepared output layout, and the value is read from its first
    // column after the commit.
    std::vector<std::byte> row(statement.output().size());
    statement.execute(transaction, nullptr, row.data());
    transaction.commit();
    return ValueCodec::readInt64(statement.output().columns().at(0), row.data());
}

}  // namespace db
