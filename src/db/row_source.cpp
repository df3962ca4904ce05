/*
 * Chooses how a query's rows are held: a KeyedRows source when the only key column passes
 * isInt64Integer and KeyedRows::open returns one, otherwise a WholeRows source over the same
 * statement.
 */
#include "db/row_source.h"

#include "db/column_type.h"
#include "db/keyed_rows.h"
#include "db/whole_rows.h"

namespace db {

std::unique_ptr<RowSource> RowSource::open(const Connection& connection, const Transaction& transaction,
                                           Statement& statement, const std::string& sql, const MessageLayout& layout,
                                           size_t stride, const std::vector<int>& keyColumns)
{
    if (keyColumns.size() == 1
        && ColumnType::ofColumn(layout.columns()[static_cast<size_t>(keyColumns.front())]).isInt64Integer())
        if (auto rows = KeyedRows::open(connection, transaction, sql, layout, stride, keyColumns.front()))
            return rows;
    // Also reached when KeyedRows::open returns null for a suitable key.
    return std::make_unique<WholeRows>(connection, sql, layout, stride, keyColumns, transaction, statement);
}

}  // namespace db
