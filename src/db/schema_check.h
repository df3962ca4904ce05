#pragma once
// What a query's persistent fields need of the database, against what it
// has: the table, each field's column in a type the field can show, the
// generator its new rows take their keys from and a trigger that gives a
// row inserted by another program its key. Read before the query opens, so
// that a database made half-way (or by another tool) is named at start
// rather than by the first failed post.

#include <string>
#include <vector>

namespace db {

class Connection;
class Query;

struct SchemaNeeds {
    std::string table;
    std::string sequence;  // empty: none needed
    bool beforeInsertTrigger = false;
};

struct SchemaCheck {
    // Each thing missing or of another type, in words ("the generator GEN_X").
    std::vector<std::string> lacking;
    // The table and every field's column are there: the rows can be shown.
    bool rowsReadable = true;
    bool complete() const { return lacking.empty(); }
};

// Connects first when needed. `query` need not be open.
SchemaCheck checkSchema(Connection& connection, const Query& query, const SchemaNeeds& needs);

}  // namespace db
