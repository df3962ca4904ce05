#include "conformance/corpus_table.h"

#include "db/column_type.h"
#include "db/connection.h"
#include "db/statement.h"
#include "db/value_codec.h"
#include "numeric/field_text.h"
#include "roundtrip/corpus.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <set>
#include <stdexcept>

namespace conformance {

namespace {

// The most copies of one term in a sum: enough to carry a NUMERIC(16,4)'s
// largest value past 64 bits.
constexpr int MostCopies = 1000;

std::string columnList(const std::vector<MatrixColumn>& columns, const std::string& prefix)
{
    std::string list;
    for (const MatrixColumn& column : columns)
        list += prefix + column.name + " " + column.sqlType;
    return list;
}

std::string shortest(float value)
{
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// Numbers to throw at a binary float column: its largest and smallest
// normal and subnormal values, where it stops holding every integer, the
// decimal fractions it cannot hold (0.1, 0.1 + 0.2), as many significant
// digits as it keeps and one more, and zero of either sign.
class BinaryValues {
public:
    BinaryValues(int bits, std::uint64_t seed) : single_(bits == 32), random_(seed) { }

    roundtrip::EdgeValue next()
    {
        using roundtrip::EdgeClass;
        const std::string sign = random_() % 2 ? "-" : "";
        switch (random_() % 8) {
        case 0:
            return {sign + (single_ ? shortest(std::numeric_limits<float>::max()) : "1.7976931348623157E308"),
                    EdgeClass::Largest};
        case 1: {
            static const std::array<const char*, 3> doubles
                = {"2.2250738585072014E-308", "4.9406564584124654E-324", "2.2250738585072009E-308"};
            static const std::array<const char*, 3> singles = {"1.17549435E-38", "1.4E-45", "1.1754942E-38"};
            return {sign + (single_ ? singles : doubles)[random_() % 3], EdgeClass::Smallest};
        }
        case 2: {
            // 2^24 or 2^53 and its neighbours: the odd ones are not held
            const long long power = single_ ? (1LL << 24) : (1LL << 53);
            return {sign + std::to_string(power + static_cast<long long>(random_() % 7) - 3), EdgeClass::NearPow53};
        }
        case 3: {
            static const std::array<const char*, 6> fractions
                = {"0.1", "0.2", "0.30000000000000004", "0.3", "1.1", "123456.789"};
            return {sign + fractions[random_() % fractions.size()], EdgeClass::TieAtScale};
        }
        case 4: {
            // the digits a double keeps (15 to 17), a float's (6 to 9)
            const int count = single_ ? 6 + static_cast<int>(random_() % 4) : 15 + static_cast<int>(random_() % 3);
            return {sign + digits(count, -30, 30), EdgeClass::SignificantDigits};
        }
        case 5: return {random_() % 2 ? "-0" : "0", EdgeClass::Special};
        default:
            return {sign + digits(1 + static_cast<int>(random_() % (single_ ? 9 : 17)), -12, 12), EdgeClass::Ordinary};
        }
    }

private:
    std::string digits(int count, int lowExponent, int highExponent)
    {
        std::string d(1, static_cast<char>('1' + random_() % 9));
        for (int i = 1; i < count; ++i)
            d += static_cast<char>('0' + random_() % 10);
        const int exponent = lowExponent + static_cast<int>(random_() % (highExponent - lowExponent + 1));
        return d.substr(0, 1) + (count > 1 ? "." + d.substr(1) : "") + "E" + std::to_string(exponent);
    }

    bool single_;
    std::mt19937_64 random_;
};

// The largest coefficient of a scaled integer's storage, by its bytes.
std::string storageLimit(int width)
{
    switch (width) {
    case 2: return "32767";
    case 4: return "2147483647";
    case 8: return "9223372036854775807";
    default: return "170141183460469231731687303715884105727";
    }
}

// A NUMERIC's storage holds more than its declared digits, and the engine
// stores what fits: its largest and smallest value, one unit inside them,
// and one digit more than declared.
roundtrip::EdgeValue storageEdge(const db::ColumnType& type, std::mt19937_64& random)
{
    std::string coefficient = storageLimit(type.width());
    const bool negative = random() % 2;
    if (negative && random() % 2)
        coefficient.back() = static_cast<char>(coefficient.back() + 1);  // the negative limit is one further
    else if (random() % 3 == 0)
        coefficient.back() = static_cast<char>(coefficient.back() - 1);
    if (random() % 4 == 0)  // one more integer digit than declared
        coefficient = "1" + std::string(static_cast<size_t>(type.precision()), '0');
    const size_t scale = static_cast<size_t>(type.scale());
    while (coefficient.size() <= scale)
        coefficient = "0" + coefficient;
    const std::string text = scale
        ? coefficient.substr(0, coefficient.size() - scale) + "." + coefficient.substr(coefficient.size() - scale)
        : coefficient;
    return {(negative ? "-" : "") + text, roundtrip::EdgeClass::Largest};
}

// The engine's value of a literal in a binary float column, as the shortest
// text of that very value (its own text keeps 16 digits only).
class BinaryConverter {
public:
    BinaryConverter(db::Connection& connection, const std::string& sqlType)
        : codec_(connection.client()),
          transaction_(connection, db::Transaction::Mode::ReadOnly),
          statement_(connection, transaction_,
                     "SELECT CAST(CAST(? AS VARCHAR(1200)) AS " + sqlType + ") FROM RDB$DATABASE"),
          in_(statement_.input().size()),
          out_(statement_.output().size())
    {
    }

    std::string convert(const std::string& literal)
    {
        try {
            db::ValueCodec::writeString(statement_.input().columns().at(0), in_.data(), literal);
            statement_.execute(transaction_, in_.data(), out_.data());
            return codec_.engineText(statement_.output().columns().at(0), out_.data());
        } catch (const std::exception&) {
            return {};  // refused: beyond the type's range
        }
    }

private:
    db::ValueCodec codec_;
    db::Transaction transaction_;
    db::Statement statement_;
    std::vector<std::byte> in_, out_;
};

bool isBinary(const db::ColumnInfo& column)
{
    return db::ColumnType::ofColumn(column).kind() == db::ColumnType::Kind::Float;
}

// Whether a column is declared a binary float. Its description would not
// say: with the Firebird 3 types a DECFLOAT is described as a double, and
// read as one it overflows.
bool declaredBinary(db::Connection& connection, const db::Transaction& transaction, const std::string& relation,
                    const std::string& column)
{
    db::Statement select(connection, transaction,
                         "SELECT f.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS r JOIN RDB$FIELDS f"
                         " ON f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE WHERE r.RDB$RELATION_NAME = ?"
                         " AND r.RDB$FIELD_NAME = ?");
    std::vector<std::byte> in(select.input().size()), out(select.output().size());
    db::ValueCodec::writeString(select.input().columns().at(0), in.data(), relation);
    db::ValueCodec::writeString(select.input().columns().at(1), in.data(), column);
    const db::ColumnInfo& type = select.output().columns().at(0);
    db::ValueCodec::setNull(type, out.data(), true);
    select.execute(transaction, in.data(), out.data());
    if (db::ValueCodec::isNull(type, out.data()))
        return false;
    const auto code = db::ValueCodec::readInt64(type, out.data());
    return db::ColumnType::ofSystemCodes(static_cast<long>(code), 0, 0, 0).kind() == db::ColumnType::Kind::Float;
}

// The engine's text of a value of `column` in `row`: its own digits for an
// exact type (read as a VARCHAR it cast to), the shortest text of a binary
// float's value.
std::string engineTextOf(const db::ValueCodec& codec, const db::ColumnInfo& raw, const db::ColumnInfo& cast,
                         const std::byte* row)
{
    return isBinary(raw) ? codec.engineText(raw, row) : db::ValueCodec::readString(cast, row);
}

std::string storageName(const db::ColumnInfo& column)
{
    const db::ColumnType type = db::ColumnType::ofColumn(column);
    if (!type.isScaledInteger())
        return type.name();
    static const std::pair<int, const char*> words[] = {{2, "SMALLINT"}, {4, "INTEGER"}, {8, "BIGINT"}, {16, "INT128"}};
    for (const auto& [width, word] : words)
        if (type.width() == width)
            return type.name() + " (" + word + ")";
    return type.name();
}

const MatrixColumn& columnNamed(const std::vector<MatrixColumn>& columns, const std::string& name)
{
    const auto found
        = std::find_if(columns.begin(), columns.end(), [&](const MatrixColumn& c) { return c.name == name; });
    if (found == columns.end())
        throw std::invalid_argument("an operation of " + name + ", which is no column of the run");
    return *found;
}

std::string factorName(const Operation& operation, char which) { return std::string("P") + which + "_" + operation.of; }

// The bare expression of an operation, over the terms of a row (each as
// many times as its COPIES) or the row's two factors, and what it reads.
std::string operationExpression(const Operation& operation)
{
    if (operation.kind == Operation::Kind::Product)
        return "f." + factorName(operation, 'A') + " * f." + factorName(operation, 'B');
    return std::string(operation.kind == Operation::Kind::Sum ? "SUM" : "AVG") + "(t." + operation.of + ")";
}

std::string operationSource(const Operation& operation)
{
    return operation.kind == Operation::Kind::Product
        ? "CONFORMANCE_FACTORS f"
        : "CONFORMANCE_TERMS t JOIN CONFORMANCE_COPIES k ON k.N <= t.COPIES";
}

}  // namespace

int binaryBits(const std::string& sqlType)
{
    const auto type = db::ColumnType::ofName(sqlType);
    return type && type->kind() == db::ColumnType::Kind::Float ? type->width() * 8 : 0;
}

std::vector<CorpusValue> convertCorpus(db::Connection& connection, int valuesPerColumn, std::uint64_t seed)
{
    connection.ensureConnected();
    std::vector<CorpusValue> values;
    const auto keep = [&](const MatrixColumn& column, const roundtrip::EdgeValue& value, const std::string& engine) {
        if (!engine.empty())
            values.push_back({static_cast<int>(values.size()) + 1, column.name, value.text, engine, value.edge});
    };
    for (const MatrixColumn& column : matrixColumns()) {
        if (const int bits = binaryBits(column.sqlType)) {
            BinaryConverter converter(connection, column.sqlType);
            BinaryValues edges(bits, seed);
            for (int i = 0; i < valuesPerColumn; ++i) {
                const roundtrip::EdgeValue value = edges.next();
                keep(column, value, converter.convert(value.text));
            }
            continue;
        }
        const db::ColumnType type = db::ColumnType::ofName(column.sqlType).value();
        roundtrip::CorpusConverter converter(connection, {column.sqlType, type});
        roundtrip::EdgeValues edges(type, seed);
        // The first four columns keep the values they always had, so that
        // measurements stay comparable; the others reach their storage's
        // limits too, beyond the digits they declare.
        const bool reachStorage = type.isNumericOrDecimal() && column.name != "N16" && column.name != "N25";
        std::mt19937_64 random(seed ^ 0x5eed);
        for (int i = 0; i < valuesPerColumn; ++i) {
            const roundtrip::EdgeValue value
                = reachStorage && random() % 6 == 0 ? storageEdge(type, random) : edges.next();
            keep(column, value, converter.convert(value).engineText);
        }
    }
    return values;
}

std::vector<Operation> defaultOperations(const std::vector<MatrixColumn>& columns)
{
    const auto has = [&](const std::string& name) {
        return std::any_of(columns.begin(), columns.end(), [&](const MatrixColumn& c) { return c.name == name; });
    };
    std::vector<Operation> operations;
    // Firebird 4 sums a 64-bit NUMERIC in 128 bits and keeps its average in 64
    if (has("N16"))
        operations.insert(
            operations.end(),
            {{Operation::Kind::Sum, "N16"}, {Operation::Kind::Average, "N16"}, {Operation::Kind::Product, "N16"}});
    if (has("N9_2"))
        operations.push_back({Operation::Kind::Sum, "N9_2"});
    if (has("N18_4"))
        operations.push_back({Operation::Kind::Sum, "N18_4"});
    if (has("DBL"))
        operations.push_back({Operation::Kind::Sum, "DBL"});
    return operations;
}

std::string operationName(const Operation& operation)
{
    switch (operation.kind) {
    case Operation::Kind::Sum: return "SUM_" + operation.of;
    case Operation::Kind::Average: return "AVG_" + operation.of;
    case Operation::Kind::Product: break;
    }
    return "PRODUCT_" + operation.of;
}

std::string operationLabel(const Operation& operation, const MatrixColumn& of)
{
    const std::string& label = of.label.empty() ? of.sqlType : of.label;
    switch (operation.kind) {
    case Operation::Kind::Sum: return "SUM(" + label + ")";
    case Operation::Kind::Average: return "AVG(" + label + ")";
    case Operation::Kind::Product: break;
    }
    return label + " × " + label;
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

StoredOperations computeOperations(db::Connection& connection, const std::vector<MatrixColumn>& columns,
                                   const std::vector<CorpusValue>& values, const std::vector<Operation>& operations)
{
    connection.ensureConnected();
    StoredOperations computed;
    if (operations.empty())
        return computed;
    std::string factors, terms;
    std::set<std::string> termColumns;
    for (const Operation& operation : operations) {
        const MatrixColumn& of = columnNamed(columns, operation.of);
        if (operation.kind == Operation::Kind::Product)
            factors += ", " + factorName(operation, 'A') + " " + of.sqlType + ", " + factorName(operation, 'B') + " "
                + of.sqlType;
        else if (termColumns.insert(of.name).second)
            terms += ", " + of.name + " " + of.sqlType;
    }
    connection.executeImmediate("CREATE TABLE CONFORMANCE_TERMS (ID INTEGER NOT NULL, COPIES INTEGER NOT NULL" + terms
                                + ")");
    connection.executeImmediate("CREATE INDEX CONFORMANCE_TERMS_ID ON CONFORMANCE_TERMS (ID)");
    connection.executeImmediate("CREATE TABLE CONFORMANCE_FACTORS (ID INTEGER NOT NULL PRIMARY KEY" + factors + ")");
    connection.executeImmediate("CREATE TABLE CONFORMANCE_COPIES (N INTEGER NOT NULL PRIMARY KEY)");

    db::Transaction transaction(connection);
    {
        db::Statement copy(connection, transaction, "INSERT INTO CONFORMANCE_COPIES (N) VALUES (?)");
        std::vector<std::byte> in(copy.input().size());
        for (int n = 1; n <= MostCopies; ++n) {
            db::ValueCodec::writeInt64(copy.input().columns().at(0), in.data(), n);
            copy.execute(transaction, in.data());
        }
    }
    // each operation's rows: IDs after the values', the terms or factors
    // taken from the column's own values as the engine stored them
    int id = 0;
    for (const CorpusValue& value : values)
        id = std::max(id, value.id);
    std::vector<std::pair<const Operation*, std::vector<CorpusValue>>> rows;
    for (const Operation& operation : operations) {
        const MatrixColumn& of = columnNamed(columns, operation.of);
        std::vector<const CorpusValue*> own;
        for (const CorpusValue& value : values)
            if (value.column == of.name)
                own.push_back(&value);
        auto& made = rows.emplace_back(&operation, std::vector<CorpusValue>{}).second;
        if (own.empty())
            continue;
        const size_t n = own.size();
        if (operation.kind == Operation::Kind::Product) {
            db::Statement insert(connection, transaction,
                                 "INSERT INTO CONFORMANCE_FACTORS (ID, " + factorName(operation, 'A') + ", "
                                     + factorName(operation, 'B') + ") VALUES (?, CAST(CAST(? AS VARCHAR(1000)) AS "
                                     + of.sqlType + "), CAST(CAST(? AS VARCHAR(1000)) AS " + of.sqlType + "))");
            const auto& params = insert.input().columns();
            std::vector<std::byte> in(insert.input().size());
            std::vector<std::pair<std::string, std::string>> pairs;
            // a product whose low 64 bits read as a 64-bit number are another one
            if (of.sqlType == "NUMERIC(16,4)")
                pairs.emplace_back("7064699.9031", "7064699.9031");
            for (size_t k = 0; pairs.size() < n; ++k)
                pairs.emplace_back(own[k % n]->engineText, own[(k * 7 + 3) % n]->engineText);
            for (const auto& [a, b] : pairs) {
                db::ValueCodec::writeInt64(params.at(0), in.data(), ++id);
                db::ValueCodec::writeString(params.at(1), in.data(), a);
                db::ValueCodec::writeString(params.at(2), in.data(), b);
                insert.execute(transaction, in.data());
                made.push_back({id, operationName(operation), a + " × " + b, {}, roundtrip::EdgeClass::Ordinary});
            }
            continue;
        }
        db::Statement term(connection, transaction,
                           "INSERT INTO CONFORMANCE_TERMS (ID, COPIES, " + of.name
                               + ") VALUES (?, ?, CAST(CAST(? AS VARCHAR(1000)) AS " + of.sqlType + "))");
        std::vector<std::byte> termIn(term.input().size());
        const auto& params = term.input().columns();
        // the value of the largest magnitude: a thousand of it go beyond 64 bits
        const auto magnitude
            = [](const CorpusValue* value) { return std::fabs(numeric::nearestDouble(value->engineText).value_or(0)); };
        const CorpusValue* largest = *std::max_element(own.begin(), own.end(), [&](const auto* a, const auto* b) {
            return !(magnitude(a) >= magnitude(b));  // a NaN is never the largest
        });
        for (size_t k = 0; k < n; ++k) {
            ++id;
            // one to four terms; every eighth row starts with a thousand of the largest
            std::string literal;
            for (size_t j = 0; j <= k % 4; ++j) {
                const int copies = k % 8 == 0 && j == 0 ? MostCopies : 1;
                const std::string& text = copies > 1 ? largest->engineText : own[(k + j) % n]->engineText;
                db::ValueCodec::writeInt64(params.at(0), termIn.data(), id);
                db::ValueCodec::writeInt64(params.at(1), termIn.data(), copies);
                db::ValueCodec::writeString(params.at(2), termIn.data(), text);
                term.execute(transaction, termIn.data());
                literal += (j ? " + " : "") + (copies > 1 ? std::to_string(copies) + " × " : "") + text;
            }
            made.push_back({id, operationName(operation), literal, {}, roundtrip::EdgeClass::Ordinary});
        }
    }
    transaction.commit();

    // the engine's own result of each row, one row at a time: a row whose
    // result it refuses (an overflow) is left out
    const db::ValueCodec codec(connection.client());
    db::Transaction reading(connection, db::Transaction::Mode::ReadOnly);
    for (auto& [operation, made] : rows) {
        const MatrixColumn& of = columnNamed(columns, operation->of);
        const std::string expression = operationExpression(*operation);
        const std::string from = operationSource(*operation);
        db::Statement describe(connection, reading, "SELECT " + expression + " FROM " + from + " WHERE 1 = 0");
        const db::ColumnInfo& described = describe.output().columns().at(0);
        const bool binary = isBinary(described);
        computed.columns.push_back({operationName(*operation), db::ColumnType::ofColumn(described).name(),
                                    storageName(described), operationLabel(*operation, of)});
        db::Statement select(connection, reading,
                             "SELECT " + (binary ? expression : "CAST(" + expression + " AS VARCHAR(64))") + " FROM "
                                 + from + " WHERE " + (operation->kind == Operation::Kind::Product ? "f" : "t")
                                 + ".ID = ?");
        std::vector<std::byte> in(select.input().size()), out(select.output().size());
        const db::ColumnInfo& result = select.output().columns().at(0);
        for (CorpusValue& value : made) {
            try {
                db::ValueCodec::writeInt64(select.input().columns().at(0), in.data(), value.id);
                db::ValueCodec::setNull(result, out.data(), true);
                select.execute(reading, in.data(), out.data());
                if (db::ValueCodec::isNull(result, out.data()))
                    continue;
                value.engineText
                    = binary ? codec.engineText(result, out.data()) : db::ValueCodec::readString(result, out.data());
                computed.values.push_back(value);
            } catch (const std::exception&) {
                // refused: no row for it
            }
        }
    }
    reading.commit();
    return computed;
}

std::map<int, std::optional<std::string>> storedWrites(db::Connection& connection, const std::string& column,
                                                       const std::string& runId)
{
    connection.ensureConnected();
    db::Transaction transaction(connection, db::Transaction::Mode::ReadOnly);
    // A binary float as the very value stored; anything else as the
    // engine's text, which a database with the Firebird 3 types gives too
    const bool binary = declaredBinary(connection, transaction, "CONFORMANCE_WRITES", column);
    db::Statement select(connection, transaction,
                         "SELECT ID, " + (binary ? column : "CAST(" + column + " AS VARCHAR(64))")
                             + " FROM CONFORMANCE_WRITES WHERE RUN_ID = ?");
    std::vector<std::byte> in(select.input().size()), out(select.output().size());
    db::ValueCodec::writeString(select.input().columns().at(0), in.data(), runId);
    const auto& c = select.output().columns();
    const db::ValueCodec codec(connection.client());
    std::map<int, std::optional<std::string>> stored;
    select.fetchAll(transaction, in.data(), out.data(), [&](std::byte* row) {
        const int id = static_cast<int>(db::ValueCodec::readInt64(c[0], row));
        stored[id]
            = db::ValueCodec::isNull(c[1], row) ? std::nullopt : std::optional(engineTextOf(codec, c[1], c[1], row));
        return row;
    });
    transaction.commit();
    return stored;
}

}  // namespace conformance
