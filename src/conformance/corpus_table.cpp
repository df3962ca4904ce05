#include "conformance/corpus_table.h"

#include "conformance/adapters.h"
#include "db/connection.h"
#include "db/statement.h"
#include "db/value_codec.h"
#include "roundtrip/corpus.h"

namespace conformance {

namespace {

const MatrixColumn* columnOfType(const std::string& sqlType)
{
    for (const MatrixColumn& column : matrixColumns())
        if (column.sqlType == sqlType)
            return &column;
    return nullptr;
}

std::string columnList(const std::vector<MatrixColumn>& columns, const std::string& prefix)
{
    std::string list;
    for (const MatrixColumn& column : columns)
        list += prefix + column.name + " " + column.sqlType;
    return list;
}

}  // namespace

std::vector<CorpusValue> convertCorpus(db::Connection& connection, int valuesPerColumn, std::uint64_t seed)
{
    connection.ensureConnected();
    std::vector<CorpusValue> values;
    roundtrip::buildCorpus(connection, valuesPerColumn, seed, [&](const roundtrip::CorpusEntry& entry) {
        const MatrixColumn* column = columnOfType(entry.columnType);
        if (column && !entry.engineText.empty())
            values.push_back(
                {static_cast<int>(values.size()) + 1, column->name, entry.literal, entry.engineText, entry.edge});
        return true;
    });
    return values;
}

void storeCorpus(db::Connection& connection, const std::vector<MatrixColumn>& columns,
                 const std::vector<CorpusValue>& values)
{
    connection.ensureConnected();
    connection.executeImmediate("CREATE TABLE CONFORMANCE_VALUES (ID INTEGER NOT NULL PRIMARY KEY"
                                + columnList(columns, ", ") + ")");
    connection.executeImmediate("CREATE TABLE CONFORMANCE_WRITES (RUN_ID VARCHAR(64) NOT NULL, ID INTEGER NOT NULL"
                                + columnList(columns, ", ") + ", PRIMARY KEY (RUN_ID, ID))");
    // the engine converts the literal again as it stores it: the same
    // value its text above was read from
    db::Transaction transaction(connection);
    for (const MatrixColumn& column : columns) {
        db::Statement insert(connection, transaction,
                             "INSERT INTO CONFORMANCE_VALUES (ID, " + column.name
                                 + ") VALUES (?, CAST(CAST(? AS VARCHAR(1000)) AS " + column.sqlType + "))");
        const auto& params = insert.input().columns();
        std::vector<std::byte> in(insert.input().size());
        for (const CorpusValue& value : values) {
            if (value.column != column.name)
                continue;
            db::ValueCodec::writeInt64(params.at(0), in.data(), value.id);
            db::ValueCodec::writeString(params.at(1), in.data(), value.literal);
            insert.execute(transaction, in.data());
        }
    }
    transaction.commit();
}

std::map<int, std::optional<std::string>> storedWrites(db::Connection& connection, const std::string& column,
                                                       const std::string& runId)
{
    connection.ensureConnected();
    db::Transaction transaction(connection, db::Transaction::Mode::ReadOnly);
    db::Statement select(connection, transaction,
                         "SELECT ID, CAST(" + column + " AS VARCHAR(64)) FROM CONFORMANCE_WRITES WHERE RUN_ID = ?");
    std::vector<std::byte> in(select.input().size()), out(select.output().size());
    db::ValueCodec::writeString(select.input().columns().at(0), in.data(), runId);
    const auto& c = select.output().columns();
    std::map<int, std::optional<std::string>> stored;
    select.fetchAll(transaction, in.data(), out.data(), [&](std::byte* row) {
        const int id = static_cast<int>(db::ValueCodec::readInt64(c[0], row));
        stored[id]
            = db::ValueCodec::isNull(c[1], row) ? std::nullopt : std::optional(db::ValueCodec::readString(c[1], row));
        return row;
    });
    transaction.commit();
    return stored;
}

}  // namespace conformance
