#pragma once
// The floor the query's own reading is measured against: every row of a
// select (the bench's table by default) through one statement, each row
// dropped as the next comes.

#include "db/connection.h"
#include "db/invitems_fields.h"
#include "db/statement.h"

#include <vector>

namespace bench {

inline long fetchEveryRow(db::Connection& connection, const char* sql = db::InvItemsSql)
{
    db::Transaction transaction(connection, db::Transaction::Mode::ReadOnly);
    db::Statement statement(connection, transaction, sql);
    std::vector<std::byte> row(statement.output().size());
    long rows = 0;
    statement.fetchAll(transaction, nullptr, row.data(), [&](std::byte* buffer) {
        ++rows;
        return buffer;
    });
    transaction.commit();
    return rows;
}

}  // namespace bench
