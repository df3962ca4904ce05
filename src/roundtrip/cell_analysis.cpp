/*
 * Builds one cell's round-trip report. StoredValues prepares a select once, at construction. The
 * select asks for the engine's own VARCHAR cast of the chosen columns, finding the row of the
 * query's table by its primary key. readCurrent runs that select in a fresh read-only transaction,
 * with the key values copied from the query's current row buffer. analyseCell puts that engine
 * text beside the field's value, display text and edit text. It judges each step with readPlain or
 * readShown and the rounding that step uses.
 */
#include "roundtrip/cell_analysis.h"

#include "db/field_formats.h"
#include "db/sequence.h"
#include "db/statement.h"
#include "numeric/field_text.h"

namespace roundtrip {

// ---------------------------------------------------------------- StoredValues

StoredValues::StoredValues(const db::Query& query, std::vector<std::string> columns)
    : query_(query),
      connection_(*query.connection())
{
    // A table without key columns could not name one row, so construction fails here rather than
    // at every read.
    const db::TableDescription& table = query.tableDescription();
    if (table.key.empty())
        throw db::DatabaseError("The table " + table.table
                                + " has no primary key: its stored values cannot be read row by row");
    std::vector<db::ColumnInfo> keyColumns;
    std::string select, where;
    // Each key column must be in the query's row layout, because readCurrent copies its value from
    // the current buffer by the index kept in keyIndexes_. The WHERE clause gets one "= ?"
    // comparison per key, joined by AND, in table.key order.
    for (const std::string& name : table.key) {
        const int index = query.rowLayout().indexOf(name);
        if (index < 0)
            throw db::DatabaseError("The query does not select the key column " + name + " of " + table.table);
        keyIndexes_.push_back(index);
        // The key columns' descriptions give params_ its layout, one parameter per placeholder in
        // the same order.
        keyColumns.push_back(query.rowLayout().columns()[static_cast<size_t>(index)]);
        where += (where.empty() ? "" : " AND ") + db::quotedIdentifier(name, true) + " = ?";
    }
    // the engine's own text: the cast is done by the engine, not by this program's codec
    for (const std::string& name : columns)
        select += (select.empty() ? "" : ", ") + std::string("CAST(") + db::quotedIdentifier(name, true)
            + " AS VARCHAR(64))";
    const std::string sql = "SELECT " + select + " FROM " + db::quotedIdentifier(table.table, true) + " WHERE " + where;
    // The statement is prepared under a short read-only transaction that is committed at once;
    // each readCurrent opens its own.
    db::Transaction transaction(connection_, db::Transaction::Mode::ReadOnly);
    statement_ = std::make_unique<db::Statement>(connection_, transaction, sql);
    params_ = db::MessageLayout::ofColumns(connection_.client(), keyColumns);
    transaction.commit();
}

StoredValues::~StoredValues() = default;

std::optional<std::vector<std::string>> StoredValues::readCurrent()
{
    // Without a current buffer there is no row whose key could be read.
    const std::byte* row = query_.currentBuffer();
    if (!row)
        return std::nullopt;
    std::vector<std::byte> in(params_.size());
    for (size_t i = 0; i < keyIndexes_.size(); ++i) {
        const db::ColumnInfo& key = query_.rowLayout().columns()[static_cast<size_t>(keyIndexes_[i])];
        // A NULL key, as in a row not yet posted, cannot find a stored row, so the result is
        // nullopt rather than a list of empty texts.
        if (db::ValueCodec::isNull(key, row))
            return std::nullopt;
        // Each key value moves from the query's buffer into parameter i, which matches the i-th
        // placeholder.
        db::copyValue(key, row, params_.columns()[i], in.data());
    }
    std::vector<std::byte> out(statement_->output().size());
    // a row nobody has (deleted meanwhile) comes back all NULL
    for (const auto& column : statement_->output().columns())
        db::ValueCodec::setNull(column, out.data(), true);
    db::Transaction transaction(connection_, db::Transaction::Mode::ReadOnly);
    statement_->execute(transaction, in.data(), out.data(), &params_);
    transaction.commit();
    // One text per output column, in the select's column order, and empty for NULL.
    std::vector<std::string> texts;
    for (const auto& column : statement_->output().columns())
        texts.push_back(db::ValueCodec::isNull(column, out.data()) ? std::string()
                                                                   : db::ValueCodec::readString(column, out.data()));
    return texts;
}

// ---------------------------------------------------------------- analysis

std::string valueText(const db::FieldValue& value)
{
    // Doubles give their shortest round-trip text and decimals their own text; any other
    // alternative, NULL included, gives an empty string.
    if (const double* d = std::get_if<double>(&value))
        return numeric::shortestRoundTrip(*d);
    if (const numeric::Decimal* decimal = std::get_if<numeric::Decimal>(&value))
        return decimal->toString();
    return {};
}

Rounding columnRounding(const db::Field& field)
{
    // A column with fixed decimals rounds to them, so scale 4 rounds to four places; without them
    // there is no column rounding.
    const auto decimals = field.fixedDecimals();
    return decimals ? Rounding::to(*decimals) : Rounding::none();
}

CellAnalysis analyseCell(const db::Field& field, const std::string& typeName, std::string stored,
                         const numeric::FormatSettings& fs, const db::Field::TypedText* typed)
{
    CellAnalysis cell;
    cell.column = field.fieldName();
    cell.typeName = typeName;
    const db::NumericFormats formats = db::numericFormatsOf(field);
    cell.kind = formats.kind;
    cell.editFormat = formats.editFormat;
    cell.displayFormat = formats.displayFormat;
    // Columns without fixed decimals, the float ones, get scale 0.
    cell.scale = field.fixedDecimals().value_or(0);
    cell.stored = std::move(stored);

    // one read of the value: a DECFLOAT is converted through its text on every read
    const db::FieldValue value = field.value();
    cell.fieldValue = valueText(value);
    // Only doubles get binaryValue: every digit of the binary value, shown beside its shortest
    // text.
    if (const double* d = std::get_if<double>(&value))
        cell.binaryValue = ExactNumber::ofDouble(*d).plainText();
    cell.displayText = field.displayText(fs);
    cell.editText = field.editText(fs);

    // Each verdict goes from the earlier text to the later one. Stored to field value uses the
    // column's rounding; field value to display or edit text uses the rounding of shown text.
    const Reading fieldReading = readPlain(cell.fieldValue);
    cell.field = judge(readPlain(cell.stored), fieldReading, columnRounding(field));
    cell.display = judge(fieldReading, readShown(cell.displayText, fs), Rounding::toShown());
    cell.edit = judge(fieldReading, readShown(cell.editText, fs), Rounding::toShown());
    // 1.5E3 typed is 1500 exactly; 1.602176634E-19 is 0 at scale 4, rounded once
    if (typed && typed->value == value && !std::holds_alternative<std::monostate>(value)) {
        cell.typed = typed->text;
        cell.typedStep = judge(readShown(typed->text, typed->fs), fieldReading, columnRounding(field));
    }
    return cell;
}

}  // namespace roundtrip
