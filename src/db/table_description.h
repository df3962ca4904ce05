#pragma once
// What the system tables say of one table: its columns in the table's
// order, each with its type as the table script declares it, and its
// primary key. An open query reads the one of the table it shows, and
// whatever else needs it asks the query.

#include "db/column_type.h"

#include <string>
#include <string_view>
#include <vector>

namespace db {

class Connection;
class MessageLayout;
class Transaction;

struct ColumnDescription {
    std::string name;
    ColumnType type;  // as the table script declares it: NUMERIC(25,15), DECIMAL(16,4), DECFLOAT(34), INT128
};

struct TableDescription {
    std::string table;  // empty: not one table's columns
    std::vector<ColumnDescription> columns;  // in the table's order
    std::vector<std::string> key;  // the primary key's columns in key order

    // nullptr for a column the table does not have.
    const ColumnDescription* column(std::string_view name) const;
    // The type of a column; no column's (ColumnType{}) for one the table does not have.
    ColumnType type(std::string_view name) const;
    // The name of its declared type; empty for a column the table does not have.
    std::string declaredType(std::string_view name) const;

    // Reads it within `transaction`.
    static TableDescription read(const Connection& connection, const Transaction& transaction,
                                 const std::string& table);
    // Reads it in a transaction of its own; connects first when needed.
    static TableDescription read(Connection& connection, const std::string& table);
    // The one table every column of `layout` comes from, read within
    // `transaction`; none (no name) when they come from several tables or
    // from expressions.
    static TableDescription ofColumns(const Connection& connection, const Transaction& transaction,
                                      const MessageLayout& layout);
    // Where the primary key's columns are in `layout`; none unless every one
    // is there, since a row is located only by its whole key.
    std::vector<int> keyColumnsIn(const MessageLayout& layout) const;
};

}  // namespace db
