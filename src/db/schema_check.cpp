/*
 * Checks through catalogue queries that a query's table, each field's column and type, an optional
 * generator and, when asked, a before-insert trigger exist. Each shortfall is added to lacking as
 * words; only a missing table, a missing column or a type its field does not accept also clears
 * rowsReadable. All the reads share one read-only transaction, committed at the end.
 */
#include "db/schema_check.h"

#include "db/connection.h"
#include "db/field.h"
#include "db/field_type.h"
#include "db/query.h"
#include "db/statement.h"
#include "db/table_description.h"
#include "db/value_codec.h"

namespace db {

namespace {

// The values of the first column of `sql` for the one text parameter `name`.
std::vector<long> numbersFor(const Connection& connection, const Transaction& transaction, const char* sql,
                             const std::string& name)
{
    Statement statement(connection, transaction, sql);
    std::vector<std::byte> in(statement.input().size()), out(statement.output().size());
    ValueCodec::writeString(statement.input().columns().at(0), in.data(), name);
    std::vector<long> numbers;
    const ColumnInfo& column = statement.output().columns().at(0);
    statement.fetchAll(transaction, in.data(), out.data(), [&](std::byte* row) {
        // A NULL value is read as 0, and only the statement's first input and first output columns
        // are used.
        numbers.push_back(ValueCodec::isNull(column, row) ? 0 : static_cast<long>(ValueCodec::readInt64(column, row)));
        return row;
    });
    return numbers;
}

// RDB$TRIGGER_TYPE of a table's trigger: the phase in the lowest bit of
// type + 1 (0 before, 1 after), then up to three actions of two bits each
// (1 insert, 2 update, 3 delete).
bool firesBeforeInsert(long type)
{
    // Adding one makes the phase bit 0 for before triggers. Type 1 gives coded 2: even, with bits
    // 1-2 holding 1, so before insert. Type 3 gives coded 4: bits 1-2 hold 2 (update) and the
    // other two slots hold 0, so false.
    const long coded = type + 1;
    if ((coded & 1) != 0)
        return false;
    for (int slot = 1; slot <= 3; ++slot)
        if (((coded >> (slot * 2 - 1)) & 3) == 1)
            return true;
    return false;
}

}  // namespace

SchemaCheck checkSchema(Connection& connection, const Query& query, const SchemaNeeds& needs)
{
    connection.ensureConnected();
    SchemaCheck check;
    Transaction transaction(connection, Transaction::Mode::ReadOnly);
    const auto lack = [&](std::string what) { check.lacking.push_back(std::move(what)); };

    // Only whether any row comes back counts; the numbers themselves are ignored.
    const bool tableThere
        = !numbersFor(connection, transaction, "SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?", needs.table)
               .empty();
    if (!tableThere) {
        lack("the table " + needs.table);
        check.rowsReadable = false;
    } else {
        const TableDescription table = TableDescription::read(connection, transaction, needs.table);
        const Statement select(connection, transaction, query.sql());
        const MessageLayout& columns = select.output();
        for (int i = 0; i < query.fieldCount(); ++i) {
            const Field& field = query.field(i);
            // Fields are matched by name against the output of preparing query.sql(), which needs
            // no open query.
            const int index = columns.indexOf(field.fieldName());
            if (index < 0) {
                lack("the column " + field.fieldName() + " of " + needs.table);
                check.rowsReadable = false;
            } else if (!field.accepts(columns.columns()[static_cast<size_t>(index)])) {
                lack("the column " + field.fieldName() + " in a type its "
                     + std::string(fieldTypeName(field.dataType())) + " field can hold (it is "
                     + table.declaredType(field.fieldName()) + ")");
                check.rowsReadable = false;
            }
        }
        // A missing trigger is reported but leaves rowsReadable true, as the rows can still be
        // shown.
        if (needs.beforeInsertTrigger) {
            bool found = false;
            for (long type : numbersFor(connection, transaction,
                                        "SELECT RDB$TRIGGER_TYPE FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME = ?"
                                        " AND COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0",
                                        needs.table))
                found = found || firesBeforeInsert(type);
            if (!found)
                lack("an active BEFORE INSERT trigger on " + needs.table + " that gives a new row its key");
        }
    }
    // Checked whether or not the table exists.
    if (!needs.sequence.empty()
        && numbersFor(connection, transaction, "SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = ?",
                      needs.sequence)
               .empty())
        lack("the generator " + needs.sequence);
    transaction.commit();
    return check;
}

}  // namespace db
