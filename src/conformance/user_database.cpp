/*
 * Makes a user's own database into the matrix's corpus and reports which columns are at risk.
 * userDatabaseTarget and configureUserDatabase set up a connection that only looks. numericColumns
 * lists the numeric columns of the chosen tables from the system tables in one read-only
 * transaction. sampleColumn reads each column's distinct values once, in value order, and keeps a
 * bounded sample that includes its extremes. userCorpus numbers these into columns and values.
 * Once the matrix has been scored, writeColumnsAtRisk and orderColumnsByRisk list and reorder the
 * columns whose values did not all arrive exact.
 */
#include "conformance/user_database.h"

#include "db/connection.h"
#include "db/connection_settings.h"
#include "db/database_error.h"
#include "db/sequence.h"
#include "db/statement.h"
#include "db/value_codec.h"
#include "numeric/field_text.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <utility>

namespace conformance {

namespace {

struct Relation {
    std::string name;
    bool table = false;  // a table of stored rows (not a view, a temporary or an external table)
};

// Only relations whose system flag is 0 or NULL are listed, by name. The IIF gives 1 for a
// relation with no view BLR and a relation type of 0 or NULL, and that value sets table.
std::vector<Relation> userRelations(db::Connection& connection, const db::Transaction& transaction)
{
    db::Statement select(connection, transaction,
                         "SELECT RDB$RELATION_NAME, IIF(RDB$VIEW_BLR IS NULL AND COALESCE(RDB$RELATION_TYPE, 0) = 0, "
                         "1, 0) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 ORDER BY RDB$RELATION_NAME");
    std::vector<std::byte> row(select.output().size());
    const auto& c = select.output().columns();
    std::vector<Relation> relations;
    select.fetchAll(transaction, nullptr, row.data(), [&](std::byte* buffer) {
        relations.push_back({db::ValueCodec::readString(c[0], buffer), db::ValueCodec::readInt64(c[1], buffer) != 0});
        return buffer;
    });
    return relations;
}

std::string upper(std::string text)
{
    // Each byte is cast to unsigned char before toupper, because passing a negative char to it is
    // undefined.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool numericKind(const db::ColumnType& type)
{
    using Kind = db::ColumnType::Kind;
    switch (type.kind()) {
    case Kind::Integer:
    case Kind::Numeric:
    case Kind::Decimal:
    case Kind::DecFloat:
    case Kind::Float: return true;
    default: return false;
    }
}

// The mantissa's digits of a number's text, without sign, point or exponent.
std::string mantissaDigits(const std::string& text)
{
    std::string digits;
    for (const char c : text) {
        if (c == 'e' || c == 'E')
            break;
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits += c;
    }
    return digits;
}

bool isZero(const std::string& text)
{
    const std::string digits = mantissaDigits(text);
    // "-0.000" gives "0000" and is zero; a text with no digits at all, such as "", is not.
    return !digits.empty() && digits.find_first_not_of('0') == std::string::npos;
}

// "-0.0" is not negative, because it is zero.
bool isNegative(const std::string& text) { return !text.empty() && text[0] == '-' && !isZero(text); }

// The positions of `count` values spread evenly over `total`, in the order
// they are given up when fewer are wanted: the two ends first, then the
// middles of the gaps, level by level, so that any first few stay spread.
std::vector<long long> spreadPositions(long long total, int count)
{
    std::vector<long long> positions;
    if (total <= 0 || count <= 0)
        return positions;
    if (total <= count) {
        for (long long i = 0; i < total; ++i)
            positions.push_back(i);
        return positions;
    }
    const auto at = [&](long long slot) { return count == 1 ? 0 : slot * (total - 1) / (count - 1); };
    std::set<long long> slots;
    const auto add = [&](long long slot) {
        if (slots.insert(slot).second)
            positions.push_back(at(slot));
    };
    add(0);
    if (count > 1)
        add(count - 1);
    std::deque<std::pair<long long, long long>> gaps{{0, count - 1}};
    while (!gaps.empty()) {
        const auto [from, to] = gaps.front();
        gaps.pop_front();
        // A gap with no slot strictly inside it is finished.
        if (to - from < 2)
            continue;
        const long long middle = from + (to - from) / 2;
        add(middle);
        gaps.push_back({from, middle});
        gaps.push_back({middle, to});
    }
    return positions;
}

}  // namespace

db::ConnectionTarget userDatabaseTarget(const std::string& text, const std::string& clientLibrary,
                                        const std::string& user, const std::string& password)
{
    if (text.empty())
        throw db::DatabaseError("--database needs a database file, or HOST/PORT:PATH for one on a server");
    db::ConnectionTarget target;
    target.clientLibrary = clientLibrary;
    target.password = password;
    if (!user.empty())
        target.user = user;
    // "./a:b.fdb" and "/data/x.fdb" count as local files; "db/3050:/data/x.fdb" goes to a server.
    const bool local = text.find(':') == std::string::npos || text[0] == '/' || text[0] == '.';
    if (local) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(text, error))
            throw db::DatabaseError("There is no database file " + text
                                    + " (give a Firebird database file, or HOST/PORT:PATH for one on a server)");
        // A local file must exist as a regular file, and it is passed on as an absolute path.
        target.database = std::filesystem::absolute(text).string();
        return target;
    }
    const db::ServerLocation server = db::parseServerLocation(text, "--database");
    target.hostName = server.host;
    target.port = server.port;
    target.database = server.path;
    return target;
}

void configureUserDatabase(db::Connection& connection, const db::ConnectionTarget& target)
{
    db::configureConnection(connection, target);
    connection.setLookOnly(true);
}

// Both queries run in one read-only transaction, which is committed at the end.
std::vector<UserColumn> numericColumns(db::Connection& connection, const std::vector<std::string>& tables)
{
    connection.ensureConnected();
    db::Transaction transaction(connection, db::Transaction::Mode::ReadOnly);
    const std::vector<Relation> relations = userRelations(connection, transaction);
    std::vector<std::string> chosen;
    if (tables.empty()) {
        // With no names given, only relations that are stored tables are taken.
        for (const Relation& relation : relations)
            if (relation.table)
                chosen.push_back(relation.name);
    } else {
        for (const std::string& name : tables) {
            const auto named = [&](const std::string& spelled) {
                return std::find_if(relations.begin(), relations.end(),
                                    [&](const Relation& relation) { return relation.name == spelled; });
            };
            auto found = named(name);
            // The exact spelling is tried first, then the capitalised one. A view found by name is
            // accepted, although the error lists only tables.
            if (found == relations.end())
                found = named(upper(name));
            if (found == relations.end()) {
                std::string known;
                for (const Relation& relation : relations)
                    if (relation.table)
                        known += (known.empty() ? "" : ", ") + relation.name;
                throw db::DatabaseError(
                    "There is no table \"" + name + "\" in " + connection.database()
                    + (known.empty() ? std::string(", which has no tables") : " (its tables: " + known + ")"));
            }
            // A table named twice, in either spelling, is read only once.
            if (std::find(chosen.begin(), chosen.end(), found->name) == chosen.end())
                chosen.push_back(found->name);
        }
    }

    // Columns come in field position order. A column's type is read through its domain,
    // RDB$FIELD_SOURCE.
    db::Statement select(connection, transaction,
                         "SELECT RF.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, COALESCE(F.RDB$FIELD_SUB_TYPE, 0), "
                         "COALESCE(F.RDB$FIELD_PRECISION, 0), COALESCE(F.RDB$FIELD_SCALE, 0), "
                         "IIF(F.RDB$COMPUTED_BLR IS NULL, 0, 1) "
                         "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                         "WHERE RF.RDB$RELATION_NAME = ? ORDER BY RF.RDB$FIELD_POSITION, RF.RDB$FIELD_NAME");
    std::vector<std::byte> in(select.input().size()), row(select.output().size());
    const auto& c = select.output().columns();
    std::vector<UserColumn> columns;
    for (const std::string& table : chosen) {
        // The one statement is reused for each table, and its parameter is marked not null before
        // the name is written.
        db::ValueCodec::setNull(select.input().columns().at(0), in.data(), false);
        db::ValueCodec::writeString(select.input().columns().at(0), in.data(), table);
        select.fetchAll(transaction, in.data(), row.data(), [&](std::byte* buffer) {
            UserColumn column;
            column.table = table;
            column.column = db::ValueCodec::readString(c[0], buffer);
            column.type = db::ColumnType::ofSystemCodes(
                db::ValueCodec::readInt64(c[1], buffer), db::ValueCodec::readInt64(c[2], buffer),
                db::ValueCodec::readInt64(c[3], buffer), db::ValueCodec::readInt64(c[4], buffer));
            column.computed = db::ValueCodec::readInt64(c[5], buffer) != 0;
            if (numericKind(column.type))
                columns.push_back(std::move(column));
            return buffer;
        });
    }
    transaction.commit();
    return columns;
}

// "0.0150" gives the digits "00150"; the first nonzero digit is at index 2, so the result is 3.
// "1.50" gives 3 as well, because trailing zeros count. "0" gives 0.
int significantDigits(const std::string& text)
{
    const std::string digits = mantissaDigits(text);
    const auto first = digits.find_first_not_of('0');
    return first == std::string::npos ? 0 : static_cast<int>(digits.size() - first);
}

std::vector<SampledValue> sampleColumn(db::Connection& connection, const UserColumn& column, int limit)
{
    // A limit of zero or less returns an empty sample without touching the connection.
    if (limit <= 0)
        return {};
    connection.ensureConnected();
    // names as the system tables spell them, quoted exactly
    const std::string name = db::quotedIdentifier(column.column, true);
    // distinct by the engine's text too: DECFLOAT 1.50 and 1.5 are equal
    // values but not the same text, and a layer may keep one and not the other
    const std::string distinct = "SELECT DISTINCT " + name + " AS V, CAST(" + name
        + " AS VARCHAR(64) CHARACTER SET ASCII) AS T FROM " + db::quotedIdentifier(column.table, true) + " WHERE "
        + name + " IS NOT NULL";
    db::Transaction transaction(connection, db::Transaction::Mode::ReadOnly);
    // The distinct rows are counted first, so that the spread positions are known before the
    // values are read.
    long long total = 0;
    {
        db::Statement count(connection, transaction, "SELECT COUNT(*) FROM (" + distinct + ")");
        std::vector<std::byte> row(count.output().size());
        count.execute(transaction, nullptr, row.data());
        total = db::ValueCodec::readInt64(count.output().columns().at(0), row.data());
    }
    const std::vector<long long> spread = spreadPositions(total, limit);
    // A set, for the lookup on each fetched row; spread keeps the order in which positions are
    // given up.
    const std::set<long long> wanted(spread.begin(), spread.end());

    // Ordering by value and then by text gives each row a fixed position in value order, which is
    // what makes the sample repeatable.
    db::Statement select(connection, transaction, distinct + " ORDER BY 1, 2");
    const auto& c = select.output().columns();
    const bool binaryFloat = c.at(0).type == SQL_DOUBLE || c.at(0).type == SQL_FLOAT;
    const db::ValueCodec codec(connection.client());
    std::vector<std::byte> row(select.output().size());
    // Only the wanted positions are kept, so the memory used grows with limit and not with the
    // size of the column.
    std::map<long long, SampledValue> kept;  // by position in value order
    using Found = std::optional<std::pair<long long, SampledValue>>;
    Found minimum, maximum, widest, zero, negative;
    int widestDigits = -1;
    long long position = 0;
    select.fetchAll(transaction, nullptr, row.data(), [&](std::byte* buffer) {
        SampledValue value;
        value.engineText = db::ValueCodec::readString(c[1], buffer);
        // a binary float's text from the engine may have fewer digits than
        // the value: the copy is made from one that reads back to the same bits
        value.literal = binaryFloat ? numeric::shortestRoundTrip(codec.readDouble(c[0], buffer)) : value.engineText;
        const std::pair<long long, SampledValue> here{position, value};
        // Rows arrive in ascending order, so the first row is the minimum and the row left after
        // the last overwrite is the maximum.
        if (!minimum)
            minimum = here;
        maximum = here;
        const int digits = significantDigits(value.literal);
        // The comparison is strict, so among values with equal digit counts the smallest one is
        // kept.
        if (digits > widestDigits) {
            widestDigits = digits;
            widest = here;
        }
        if (!zero && isZero(value.literal))
            zero = here;
        if (isNegative(value.literal))
            negative = here;  // ascending: the last one is the nearest zero
        if (wanted.count(position))
            kept.emplace(position, std::move(value));
        ++position;
        return buffer;
    });
    transaction.commit();

    // the values that must be there, then the spread ones in the order
    // that keeps the sample spread when it is cut
    std::map<long long, SampledValue> sample;
    // The sample is keyed by position, so a value that is both, say, the minimum and a spread slot
    // is inserted once and fills one place only.
    for (const Found& found : {minimum, maximum, widest, zero, negative})
        if (found && static_cast<int>(sample.size()) < limit)
            sample.insert(*found);
    for (const long long at : spread) {
        if (static_cast<int>(sample.size()) >= limit)
            break;
        const auto value = kept.find(at);
        if (value != kept.end())
            sample.insert(*value);
    }
    std::vector<SampledValue> values;
    // The map iterates by position, so the values come out smallest first.
    for (auto& [at, value] : sample)
        values.push_back(std::move(value));
    return values;
}

namespace {

// Whether a row measured the column and not every value came exact.
const Cell* atRisk(const MatrixRow& row, const MatrixColumn& column)
{
    // A row whose layer was unavailable was not measured, so it puts no column at risk. A cell
    // whose exact count equals its total is not at risk either.
    if (!row.unavailable.empty())
        return nullptr;
    const auto cell = row.cells.find(column.name);
    if (cell == row.cells.end() || cell->second.exact() == cell->second.total())
        return nullptr;
    return &cell->second;
}

}  // namespace

Corpus userCorpus(db::Connection& connection, const std::vector<std::string>& tables, int valuesPerColumn,
                  std::vector<std::string>* leftOut)
{
    Corpus corpus;
    int id = 0;
    // IDs start at 1 and run on across columns. The names C1, C2 and so on count only the columns
    // that are kept, so a column that is left out uses no number.
    for (const UserColumn& column : numericColumns(connection, tables)) {
        const std::vector<SampledValue> sample = sampleColumn(connection, column, valuesPerColumn);
        if (sample.empty()) {
            if (leftOut)
                leftOut->push_back(column.label());
            continue;
        }
        const std::string name = "C" + std::to_string(corpus.columns.size() + 1);
        corpus.columns.push_back(matrixColumn(name, column.type, column.label()));
        for (const SampledValue& value : sample) {
            CorpusValue copy;
            copy.id = ++id;
            copy.column = name;
            copy.literal = value.literal;
            copy.engineText = value.engineText;
            corpus.values.push_back(std::move(copy));
        }
    }
    return corpus;
}

void writeColumnsAtRisk(const Matrix& matrix, std::ostream& out)
{
    out << "## Columns at risk\n\n";
    bool any = false;
    for (const MatrixRow& row : matrix.rows) {
        std::vector<std::pair<const MatrixColumn*, const Cell*>> risky;
        for (const MatrixColumn& column : columnsOf(matrix))
            if (const Cell* cell = atRisk(row, column))
                risky.push_back({&column, cell});
        if (risky.empty())
            continue;
        // The exact shares are compared by cross-multiplying in long long. For 3/4 against 1/2,
        // 1*4 < 3*2, so 1/2 comes first. The sort is stable, so equal shares keep the column
        // order.
        std::stable_sort(risky.begin(), risky.end(), [](const auto& a, const auto& b) {
            // the smaller share of exact values first
            return static_cast<long long>(a.second->exact()) * b.second->total()
                < static_cast<long long>(b.second->exact()) * a.second->total();
        });
        any = true;
        // Each line gives the row's label and mode, then for each risky column its label,
        // "exact/total exact" and, in parentheses, the outcome name of its main miss.
        out << "- " << row.label() << ", " << row.mode << ":";
        const char* separator = " ";
        for (const auto& [column, cell] : risky) {
            out << separator << column->label << " " << cell->exact() << "/" << cell->total() << " exact ("
                << outcomeName(cell->mainMiss()) << ")";
            separator = "; ";
        }
        out << "\n";
    }
    if (!any)
        out << "None: every value of every column measured arrived exact.\n";
    out << "\n";
}

void orderColumnsByRisk(Matrix& matrix)
{
    std::vector<MatrixColumn> columns = columnsOf(matrix);
    // A column that is at risk in no row has no entry here; the comparator's rows[] creates it
    // with 0.
    std::map<std::string, int> rows;  // at risk in how many rows, by column name
    for (const MatrixRow& row : matrix.rows)
        for (const MatrixColumn& column : columns)
            if (atRisk(row, column))
                ++rows[column.name];
    // The sort is stable, so columns at risk in equally many rows keep their earlier order.
    std::stable_sort(columns.begin(), columns.end(),
                     [&](const MatrixColumn& a, const MatrixColumn& b) { return rows[a.name] > rows[b.name]; });
    matrix.columns = std::move(columns);
}

}  // namespace conformance
