// A developer's own database as the matrix's corpus: a fixture of the
// column types real schemas keep, with known values. Its numeric columns
// are found with their declared types, each sample holds the values that
// matter, and the file is the same afterwards but for what the engine
// rewrites at every attachment.

#include "conformance/corpus_table.h"
#include "conformance/user_database.h"
#include "db/connection.h"
#include "db/connection_target.h"
#include "db/database_error.h"
#include "db/sequence.h"
#include "db/statement.h"
#include "db/value_codec.h"
#include "engine_fixture.h"
#include "numeric/field_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using conformance::UserColumn;

// The fixture's tables: each column's values, as text the engine converts.
struct FixtureColumn {
    const char* table;  // as declared (quoted where it needs to be)
    const char* column;
    std::vector<std::string> values;
};

const char* const Schema[] = {
    "CREATE DOMAIN MONEY AS NUMERIC(18,2)",
    "CREATE TABLE LEDGER (ID INTEGER NOT NULL PRIMARY KEY, QTY NUMERIC(4,1), UNITS NUMERIC(9,2), "
    "AMOUNT NUMERIC(18,4), WIDE NUMERIC(38,10), RATE DECIMAL(9,3), PRICE MONEY, NOTE VARCHAR(20), "
    "TOTAL COMPUTED BY (AMOUNT * 2))",
    "CREATE TABLE \"Sensor \"\"Readings\"\"\" (ID BIGINT NOT NULL PRIMARY KEY, \"Value\" DOUBLE PRECISION, "
    "DF DECFLOAT(34), TAKEN TIMESTAMP)",
    "CREATE TABLE EMPTY_ONE (ID INTEGER)",
    "CREATE VIEW BIG_AMOUNTS AS SELECT AMOUNT FROM LEDGER WHERE AMOUNT > 100",
};

// Row i of a table gets value i of each of its columns (or NULL past the end).
const FixtureColumn Values[] = {
    {"LEDGER", "QTY", {"-999.9", "0.0", "12.5", "-0.5", "999.9", "1.0"}},
    {"LEDGER", "UNITS", {"1234567.89", "-3.00", "0.00", "42.42"}},
    {"LEDGER", "AMOUNT", {"-100.0000", "0.0000", "-0.5000", "12.3456", "987.6543", "4321.1234", "5000.0000"}},
    {"LEDGER",
     "WIDE",
     {"1234567890123456789012345678.0123456789", "-0.0000000001", "0.0000000000",
      "-9999999999999999999999999999.9999999999"}},
    {"LEDGER", "RATE", {"1.500", "2.250"}},
    {"LEDGER", "PRICE", {"19.99", "-5.00"}},
    {"LEDGER", "NOTE", {"not a number"}},
    // the widest value neither the smallest nor the largest
    {"\"Sensor \"\"Readings\"\"\"",
     "DF",
     {"-5", "0", "1.234567890123456789", "1000", "-0.25", "1.50", "1.5", "7"}},  // the last row deleted
    {"\"Sensor \"\"Readings\"\"\"", "\"Value\"", {"0.1", "-273.15", "6.02214076e23", "0", "1e-300", "2.5"}},
};

std::vector<std::string> valuesOf(const std::vector<conformance::SampledValue>& sample)
{
    std::vector<std::string> texts;
    for (const auto& value : sample)
        texts.push_back(value.engineText);
    return texts;
}

class UserDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = (directory.path() / "USER.FDB").string();
        db::Connection maker;
        db::configureConnection(maker, target());
        testing_db::createEmptyDatabase(maker);
        for (const char* statement : Schema)
            maker.executeImmediate(statement);
        db::Transaction transaction(maker);
        std::map<std::string, int> rows;  // rows made so far, by table
        for (const FixtureColumn& column : Values) {
            int& made = rows[column.table];
            for (size_t i = 0; i < column.values.size(); ++i) {
                const int id = static_cast<int>(i) + 1;
                if (id > made) {
                    db::Statement insert(maker, transaction,
                                         std::string("INSERT INTO ") + column.table + " (ID) VALUES (?)");
                    std::vector<std::byte> in(insert.input().size());
                    db::ValueCodec::setInt64(insert.input().columns().at(0), in.data(), id);
                    insert.execute(transaction, in.data());
                    made = id;
                }
                db::Statement update(maker, transaction,
                                     std::string("UPDATE ") + column.table + " SET " + column.column
                                         + " = CAST(? AS VARCHAR(60)) WHERE ID = ?");
                std::vector<std::byte> in(update.input().size());
                const auto& params = update.input().columns();
                db::ValueCodec::setNull(params.at(0), in.data(), false);
                db::ValueCodec::writeString(params.at(0), in.data(), column.values[i]);
                db::ValueCodec::setInt64(params.at(1), in.data(), id);
                update.execute(transaction, in.data());
            }
        }
        transaction.commit();
        // old versions of rows, as a database in use has them: what a
        // reader that collects garbage would remove
        maker.executeImmediate("UPDATE LEDGER SET NOTE = 'changed' WHERE ID > 3");
        maker.executeImmediate("UPDATE LEDGER SET NOTE = 'changed again' WHERE ID > 3");
        maker.executeImmediate("DELETE FROM \"Sensor \"\"Readings\"\"\" WHERE ID = 8");
        maker.disconnect();
    }

    db::ConnectionTarget target() const
    {
        return db::databaseTarget(path, std::nullopt, testing_db::testExecutablePath());
    }
    void look(db::Connection& connection) const { conformance::configureUserDatabase(connection, target()); }

    const UserColumn& column(const std::vector<UserColumn>& columns, const std::string& label)
    {
        const auto found
            = std::find_if(columns.begin(), columns.end(), [&](const UserColumn& c) { return c.label() == label; });
        if (found == columns.end())
            throw std::runtime_error("no column " + label);
        return *found;
    }

    testing_db::TemporaryDirectory directory;
    std::string path;
};

TEST_F(UserDatabaseTest, FindsEveryNumericColumnWithItsDeclaredType)
{
    db::Connection connection;
    look(connection);
    std::vector<std::string> labels;
    for (const UserColumn& c : conformance::numericColumns(connection, {}))
        labels.push_back(c.label());
    // NOTE and TAKEN are no numbers; the view is no table of its own
    const std::vector<std::string> expected = {
        "EMPTY_ONE.ID INTEGER",
        "LEDGER.ID INTEGER",
        "LEDGER.QTY NUMERIC(4,1)",
        "LEDGER.UNITS NUMERIC(9,2)",
        "LEDGER.AMOUNT NUMERIC(18,4)",
        "LEDGER.WIDE NUMERIC(38,10)",
        "LEDGER.RATE DECIMAL(9,3)",
        "LEDGER.PRICE NUMERIC(18,2)",
        // a product of 64-bit numerics is a 128-bit one in Firebird 4
        "LEDGER.TOTAL NUMERIC(38,4)",
        "Sensor \"Readings\".ID BIGINT",
        "Sensor \"Readings\".Value DOUBLE PRECISION",
        "Sensor \"Readings\".DF DECFLOAT(34)",
    };
    EXPECT_EQ(labels, expected);
}

TEST_F(UserDatabaseTest, TablesAreChosenByNameAndAMissingOneIsNamed)
{
    db::Connection connection;
    look(connection);
    struct Case {
        std::vector<std::string> tables;
        std::vector<std::string> labels;  // empty: refused
        const char* says;
    };
    const Case cases[] = {
        {{"ledger"},
         {"LEDGER.ID", "LEDGER.QTY", "LEDGER.UNITS", "LEDGER.AMOUNT", "LEDGER.WIDE", "LEDGER.RATE", "LEDGER.PRICE",
          "LEDGER.TOTAL"},
         ""},
        {{"Sensor \"Readings\"", "BIG_AMOUNTS"},
         {"Sensor \"Readings\".ID", "Sensor \"Readings\".Value", "Sensor \"Readings\".DF", "BIG_AMOUNTS.AMOUNT"},
         ""},
        {{"LEDGER", "NO_SUCH_TABLE"}, {}, "NO_SUCH_TABLE"},
        {{"sensor \"readings\""}, {}, "sensor \"readings\""},
    };
    for (const Case& c : cases) {
        if (c.labels.empty()) {
            try {
                conformance::numericColumns(connection, c.tables);
                ADD_FAILURE() << c.says << " was not refused";
            } catch (const db::DatabaseError& error) {
                const std::string message = error.what();
                EXPECT_NE(message.find(std::string("\"") + c.says + "\""), std::string::npos) << message;
                EXPECT_NE(message.find("LEDGER"), std::string::npos) << "the tables there: " << message;
            }
            continue;
        }
        std::vector<std::string> found;
        for (const UserColumn& column : conformance::numericColumns(connection, c.tables))
            found.push_back(column.table + "." + column.column);
        EXPECT_EQ(found, c.labels);
    }
}

TEST_F(UserDatabaseTest, ASampleHoldsTheValuesThatMatterWithinItsSize)
{
    db::Connection connection;
    look(connection);
    const std::vector<UserColumn> columns = conformance::numericColumns(connection, {});
    struct Case {
        const char* column;
        int limit;
        std::vector<std::string> sample;  // as the engine writes them, smallest first
    };
    const Case cases[] = {
        // all of them when the column has no more
        {"LEDGER.QTY NUMERIC(4,1)", 10, {"-999.9", "-0.5", "0.0", "1.0", "12.5", "999.9"}},
        // minimum, maximum, widest (the first of the widest), zero, the negative nearest zero
        {"LEDGER.AMOUNT NUMERIC(18,4)", 5, {"-100.0000", "-0.5000", "0.0000", "4321.1234", "5000.0000"}},
        // and one more, from the spread
        {"LEDGER.AMOUNT NUMERIC(18,4)", 6, {"-100.0000", "-0.5000", "0.0000", "12.3456", "4321.1234", "5000.0000"}},
        // what goes first when few are asked for: zero and the negative
        {"LEDGER.AMOUNT NUMERIC(18,4)", 3, {"-100.0000", "4321.1234", "5000.0000"}},
        {"LEDGER.AMOUNT NUMERIC(18,4)", 1, {"-100.0000"}},
        {"LEDGER.WIDE NUMERIC(38,10)",
         4,
         {"-9999999999999999999999999999.9999999999", "-0.0000000001", "0.0000000000",
          "1234567890123456789012345678.0123456789"}},
        // the widest in the middle; 1.50 and 1.5 are one value but two texts
        {"Sensor \"Readings\".DF DECFLOAT(34)", 5, {"-5", "-0.25", "0", "1.234567890123456789", "1000"}},
        {"Sensor \"Readings\".DF DECFLOAT(34)", 7, {"-5", "-0.25", "0", "1.234567890123456789", "1.5", "1.50", "1000"}},
        {"LEDGER.UNITS NUMERIC(9,2)", 2, {"-3.00", "1234567.89"}},
        // no negative, no zero: the sample is what there is
        {"LEDGER.RATE DECIMAL(9,3)", 5, {"1.500", "2.250"}},
        {"EMPTY_ONE.ID INTEGER", 5, {}},
        {"LEDGER.TOTAL NUMERIC(38,4)", 2, {"-200.0000", "10000.0000"}},
    };
    for (const Case& c : cases) {
        const auto sample = conformance::sampleColumn(connection, column(columns, c.column), c.limit);
        EXPECT_EQ(valuesOf(sample), c.sample) << c.column << ", at most " << c.limit;
        EXPECT_LE(static_cast<int>(sample.size()), c.limit) << c.column;
        EXPECT_EQ(conformance::sampleColumn(connection, column(columns, c.column), c.limit).size(), sample.size())
            << c.column << ": the same sample again";
    }
}

// A binary float's copy is made from a text that reads back to the same
// bits; the engine's own text of it may have fewer digits.
TEST_F(UserDatabaseTest, ABinaryFloatsLiteralReadsBackToTheSameValue)
{
    db::Connection connection;
    look(connection);
    const auto columns = conformance::numericColumns(connection, {});
    const auto sample
        = conformance::sampleColumn(connection, column(columns, "Sensor \"Readings\".Value DOUBLE PRECISION"), 10);
    std::map<std::string, std::string> literals;
    for (const auto& value : sample)
        literals[value.literal] = value.engineText;
    for (const char* text : {"0.1", "-273.15", "6.02214076E+23", "0", "1E-300", "2.5"})
        EXPECT_EQ(literals.count(text), 1u) << text << " missing among " << ::testing::PrintToString(literals);
}

std::vector<char> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the engine rewrites at every attachment, whatever the attachment
// does: the header page (the next attachment and transaction numbers) and
// the transaction inventory (the state of the transactions it starts).
// Their types, as the first byte of every page says it.
const std::set<int> RewrittenAtAttachment = {1 /* header */, 3 /* transaction inventory */};
constexpr int DataPage = 5, PointerPage = 4;
// And one thing more the engine does for any attachment that prepares a
// statement needing the database's default character set: its own lookup
// in RDB$DATABASE (relation 1) removes the old versions of that table's
// one row (a CREATE DATABASE leaves some), on the row's data page and the
// page's flags on its pointer page. No user data is on those pages, and it
// happens once: the next attachment finds nothing left to remove.
constexpr int RdbDatabase = 1;

// The relation a data or pointer page belongs to, as its header says it.
int relationOf(const char* page, int type)
{
    const int at = type == DataPage ? 20 : 26;  // after the sequence (and the next page and count)
    return static_cast<unsigned char>(page[at]) | static_cast<unsigned char>(page[at + 1]) << 8;
}

bool rewrittenByTheEngine(const char* page)
{
    const int type = static_cast<unsigned char>(page[0]);
    return RewrittenAtAttachment.count(type)
        || ((type == DataPage || type == PointerPage) && relationOf(page, type) == RdbDatabase);
}

const char* pageTypeName(int type)
{
    static const std::map<int, const char*> names
        = {{1, "header"},    {2, "page inventory"}, {3, "transaction inventory"}, {4, "pointer"},
           {5, "data"},      {6, "index root"},     {7, "index b-tree"},          {8, "blob"},
           {9, "generator"}, {10, "SCN inventory"}};
    const auto found = names.find(type);
    return found == names.end() ? "unknown" : found->second;
}

TEST_F(UserDatabaseTest, TheUsersFileIsTheSameAfterwardsButForWhatEveryAttachmentRewrites)
{
    const std::vector<char> before = fileBytes(path);
    ASSERT_GT(before.size(), 18u);
    // the header's page size: after the page's common part (type, flags,
    // reserved, generation, SCN, page number), a 16-bit number, little-endian here
    const int pageSize = static_cast<unsigned char>(before[16]) | static_cast<unsigned char>(before[17]) << 8;
    ASSERT_TRUE(pageSize == 4096 || pageSize == 8192 || pageSize == 16384 || pageSize == 32768) << pageSize;
    ASSERT_EQ(before.size() % pageSize, 0u);
    {
        db::Connection connection;
        look(connection);
        for (const UserColumn& c : conformance::numericColumns(connection, {}))
            conformance::sampleColumn(connection, c, 3);
        for (const UserColumn& c : conformance::numericColumns(connection, {"BIG_AMOUNTS"}))
            conformance::sampleColumn(connection, c, 3);
        connection.disconnect();
    }
    const std::vector<char> after = fileBytes(path);
    ASSERT_EQ(after.size(), before.size()) << "the file grew or shrank";
    std::set<int> rewritten;
    for (size_t page = 0; page * pageSize < before.size(); ++page) {
        const auto from = before.begin() + static_cast<std::ptrdiff_t>(page * pageSize);
        if (std::equal(from, from + pageSize, after.begin() + static_cast<std::ptrdiff_t>(page * pageSize)))
            continue;
        const int type = static_cast<unsigned char>(*from);
        rewritten.insert(type);
        EXPECT_TRUE(rewrittenByTheEngine(&*from))
            << "page " << page << ", a " << pageTypeName(type) << " page (type " << type << ")"
            << (type == DataPage || type == PointerPage ? " of relation " + std::to_string(relationOf(&*from, type))
                                                        : std::string())
            << ", changed";
    }
    EXPECT_TRUE(rewritten.count(1)) << "the header page should change: the attachment went unseen by this test";
}

// The copy in the scratch database holds each value as the user's
// database does: the engine's text of the copy is the text it gave of the
// original, and a binary float's copy has the original's bits.
TEST_F(UserDatabaseTest, TheCopyHoldsWhatTheUsersDatabaseHolds)
{
    db::Connection connection;
    look(connection);
    std::vector<std::string> leftOut;
    const conformance::Corpus corpus = conformance::userCorpus(connection, {}, 50, &leftOut);
    connection.disconnect();
    EXPECT_EQ(leftOut, std::vector<std::string>{"EMPTY_ONE.ID INTEGER"});
    std::map<std::string, std::string> declared;  // label: name and type of the copy
    for (const auto& column : corpus.columns)
        declared[column.label] = column.name + " " + column.sqlType + " / " + column.storage;
    const std::map<std::string, std::string> expected = {
        {"LEDGER.ID INTEGER", "C1 INTEGER / INTEGER"},
        {"LEDGER.QTY NUMERIC(4,1)", "C2 NUMERIC(4,1) / NUMERIC(4,1) (SMALLINT)"},
        {"LEDGER.UNITS NUMERIC(9,2)", "C3 NUMERIC(9,2) / NUMERIC(9,2) (INTEGER)"},
        {"LEDGER.AMOUNT NUMERIC(18,4)", "C4 NUMERIC(18,4) / NUMERIC(18,4) (BIGINT)"},
        {"LEDGER.WIDE NUMERIC(38,10)", "C5 NUMERIC(38,10) / NUMERIC(38,10) (INT128)"},
        {"LEDGER.RATE DECIMAL(9,3)", "C6 DECIMAL(9,3) / DECIMAL(9,3) (INTEGER)"},
        {"LEDGER.PRICE NUMERIC(18,2)", "C7 NUMERIC(18,2) / NUMERIC(18,2) (BIGINT)"},
        {"LEDGER.TOTAL NUMERIC(38,4)", "C8 NUMERIC(38,4) / NUMERIC(38,4) (INT128)"},
        {"Sensor \"Readings\".ID BIGINT", "C9 BIGINT / BIGINT"},
        {"Sensor \"Readings\".Value DOUBLE PRECISION", "C10 DOUBLE PRECISION / DOUBLE PRECISION"},
        {"Sensor \"Readings\".DF DECFLOAT(34)", "C11 DECFLOAT(34) / DECFLOAT(34)"},
    };
    EXPECT_EQ(declared, expected);
    EXPECT_EQ(corpus.values.size(), 7u + 6 + 4 + 7 + 4 + 2 + 2 + 7 + 7 + 6 + 7);

    db::Connection scratch;
    db::configureConnection(
        scratch,
        db::databaseTarget((directory.path() / "COPY.FDB").string(), std::nullopt, testing_db::testExecutablePath()));
    testing_db::createEmptyDatabase(scratch);
    conformance::storeCorpus(scratch, corpus.columns, corpus.values);
    db::Transaction transaction(scratch, db::Transaction::Mode::ReadOnly);
    const db::ValueCodec codec(scratch.client());
    for (const auto& column : corpus.columns) {
        db::Statement select(scratch, transaction,
                             "SELECT ID, CAST(" + column.name + " AS VARCHAR(64)), " + column.name
                                 + " FROM CONFORMANCE_VALUES WHERE " + column.name + " IS NOT NULL");
        std::vector<std::byte> row(select.output().size());
        const auto& c = select.output().columns();
        std::map<int, std::pair<std::string, std::string>> copied;  // by ID: the engine's text, the literal's
        select.fetchAll(transaction, nullptr, row.data(), [&](std::byte* buffer) {
            const bool binary = c[2].type == SQL_DOUBLE || c[2].type == SQL_FLOAT;
            copied[static_cast<int>(db::ValueCodec::readInt64(c[0], buffer))]
                = {db::ValueCodec::readString(c[1], buffer),
                   binary ? numeric::shortestRoundTrip(codec.readDouble(c[2], buffer))
                          : db::ValueCodec::readString(c[1], buffer)};
            return buffer;
        });
        for (const auto& value : corpus.values) {
            if (value.column != column.name)
                continue;
            const auto copy = copied.find(value.id);
            ASSERT_NE(copy, copied.end()) << column.label << " " << value.literal << " was not stored";
            EXPECT_EQ(copy->second.first, value.engineText) << column.label;
            EXPECT_EQ(copy->second.second, value.literal) << column.label << ": not the same bits";
        }
        EXPECT_EQ(copied.size(),
                  static_cast<size_t>(std::count_if(corpus.values.begin(), corpus.values.end(),
                                                    [&](const auto& value) { return value.column == column.name; })))
            << column.label;
    }
}

TEST(ColumnsAtRisk, EachRowListsItsColumnsAtRiskWorstFirst)
{
    conformance::Matrix matrix;
    matrix.columns = {{"C1", "NUMERIC(18,4)", "NUMERIC(18,4) (BIGINT)", "LEDGER.AMOUNT NUMERIC(18,4)"},
                      {"C2", "DECFLOAT(34)", "DECFLOAT(34)", "T.DF DECFLOAT(34)"},
                      {"C3", "NUMERIC(4,1)", "NUMERIC(4,1) (SMALLINT)", "T.QTY NUMERIC(4,1)"}};
    const auto cell = [](int exact, conformance::Outcome miss, int misses) {
        conformance::Cell c;
        for (int i = 0; i < exact; ++i)
            c.add(conformance::Outcome::Exact);
        for (int i = 0; i < misses; ++i)
            c.add(miss);
        return c;
    };
    conformance::MatrixRow a;
    a.layer = "PHP PDO_Firebird";
    a.mode = "read";
    a.cells = {{"C1", cell(9, conformance::Outcome::Exact, 0)},
               {"C2", cell(1, conformance::Outcome::NullOrPlaceholder, 9)},
               {"C3", cell(5, conformance::Outcome::Rounded, 5)}};
    conformance::MatrixRow b = a;
    b.layer = "isql";
    b.cells = {{"C1", cell(9, conformance::Outcome::Exact, 0)},
               {"C2", cell(10, conformance::Outcome::Exact, 0)},
               {"C3", cell(10, conformance::Outcome::Exact, 0)}};
    conformance::MatrixRow c = a;
    c.layer = "Perl DBD::Firebird";
    c.unavailable = "perl is not installed";
    c.cells.clear();
    conformance::MatrixRow d = a;
    d.layer = "SOCI (double)";
    d.cells = {{"C1", cell(9, conformance::Outcome::Exact, 0)},
               {"C2", cell(10, conformance::Outcome::Exact, 0)},
               {"C3", cell(9, conformance::Outcome::OneUlpOff, 1)}};
    matrix.rows = {a, b, c, d};
    std::ostringstream text;
    conformance::writeColumnsAtRisk(matrix, text);
    const std::string expected = "## Columns at risk\n\n"
                                 "- PHP PDO_Firebird, read: T.DF DECFLOAT(34) 1/10 exact ("
        + std::string(conformance::outcomeName(conformance::Outcome::NullOrPlaceholder))
        + "); T.QTY NUMERIC(4,1) 5/10 exact (" + std::string(conformance::outcomeName(conformance::Outcome::Rounded))
        + ")\n" + "- SOCI (double), read: T.QTY NUMERIC(4,1) 9/10 exact ("
        + std::string(conformance::outcomeName(conformance::Outcome::OneUlpOff)) + ")\n\n";
    EXPECT_EQ(text.str(), expected);

    conformance::orderColumnsByRisk(matrix);
    std::vector<std::string> order;
    for (const auto& column : matrix.columns)
        order.push_back(column.name);
    EXPECT_EQ(order, (std::vector<std::string>{"C3", "C2", "C1"}));

    matrix.rows = {b};
    std::ostringstream none;
    conformance::writeColumnsAtRisk(matrix, none);
    EXPECT_NE(none.str().find("None"), std::string::npos) << none.str();
}

// What --database takes: a file here (by its whole path, the runner may
// start elsewhere) or HOST[/PORT]:PATH on a server; anything else is said.
TEST(UserDatabaseNames, ADatabaseIsAFileHereOrOneOnAServer)
{
    testing_db::TemporaryDirectory directory;
    const auto file = directory.path() / "shop.fdb";
    std::ofstream(file) << "x";
    const auto started = std::filesystem::current_path();
    std::filesystem::current_path(directory.path());
    struct Case {
        std::string text;
        std::string host;
        int port;
        std::string database;  // empty: refused
        std::string says;
    };
    const Case cases[] = {
        {file.string(), "", 0, file.string(), ""},
        {"shop.fdb", "", 0, file.string(), ""},
        {"db.example/3051:/srv/shop.fdb", "db.example", 3051, "/srv/shop.fdb", ""},
        {"db.example:SHOP", "db.example", 0, "SHOP", ""},
        {(directory.path() / "none.fdb").string(), "", 0, "", "none.fdb"},
        {"db.example/port:/srv/shop.fdb", "", 0, "", "db.example/port:/srv/shop.fdb"},
        {"", "", 0, "", "--database"},
    };
    for (const Case& c : cases) {
        try {
            const db::ConnectionTarget target
                = conformance::userDatabaseTarget(c.text, "libfbclient.so", "ALICE", "pw");
            EXPECT_FALSE(c.database.empty()) << c.text << " was taken";
            EXPECT_EQ(target.hostName, c.host) << c.text;
            EXPECT_EQ(target.port, c.port) << c.text;
            EXPECT_EQ(target.database, c.database) << c.text;
            EXPECT_EQ(target.user, "ALICE");
        } catch (const db::DatabaseError& error) {
            EXPECT_TRUE(c.database.empty()) << c.text << ": " << error.what();
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
    std::filesystem::current_path(started);
}

TEST(UserDatabaseNames, IdentifiersAreQuotedAndDigitsCounted)
{
    struct Case {
        const char* name;
        const char* quoted;
    };
    for (const Case& c : {Case{"LEDGER", "\"LEDGER\""}, Case{"Sensor \"Readings\"", "\"Sensor \"\"Readings\"\"\""},
                          Case{"a\"\"b", "\"a\"\"\"\"b\""}})
        EXPECT_EQ(db::quotedIdentifier(c.name, true), c.quoted) << "a name the system tables spell, taken exactly";
    struct Digits {
        const char* text;
        int digits;
    };
    for (const Digits& d :
         {Digits{"0.0000", 0}, Digits{"-0.5000", 4}, Digits{"4321.1234", 8}, Digits{"1.234567890123456789", 19},
          Digits{"1.5E+10", 2}, Digits{"-1e-300", 1}, Digits{"NaN", 0}, Digits{"1000", 4}})
        EXPECT_EQ(conformance::significantDigits(d.text), d.digits) << d.text;
}

}  // namespace
