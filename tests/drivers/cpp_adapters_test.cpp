// The C++ adapters of the conformance matrix (drivers/), started as the
// runner starts them, against a database on the test server, under Firebird
// 4's client and under Debian's Firebird 3 one. Every run is held to
// drivers/README.md; what each layer printed or stored for a few values is
// pinned as measured: these layers are what they are, and a changed driver
// or client has to show up here rather than as a quietly different matrix.

#include "engine_fixture.h"

#include "db/statement.h"
#include "db/value_codec.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A layer read one way: SOCI into a double or into a std::string, the
// bench's fields as a program gets them or as the grid shows them.
enum class Adapter { Qt, SociDouble, SociString, Bench, BenchDisplay };
enum class Client { Fb4, Fb3 };

const char* name(Adapter adapter)
{
    switch (adapter) {
    case Adapter::Qt: return "qt_qibase";
    case Adapter::SociDouble: return "soci_firebird-double";
    case Adapter::SociString: return "soci_firebird-string";
    case Adapter::Bench: return "bench_fields";
    case Adapter::BenchDisplay: return "bench_fields-display";
    }
    return "?";
}

// The program and the options that choose the way it reads.
QStringList command(Adapter adapter)
{
    switch (adapter) {
    case Adapter::Qt: return {NUMBENCH_QT_QIBASE_ADAPTER};
    case Adapter::SociDouble: return {NUMBENCH_SOCI_FIREBIRD_ADAPTER, "--into=double"};
    case Adapter::SociString: return {NUMBENCH_SOCI_FIREBIRD_ADAPTER, "--into=string"};
    case Adapter::Bench: return {NUMBENCH_BENCH_FIELDS_ADAPTER};
    case Adapter::BenchDisplay: return {NUMBENCH_BENCH_FIELDS_ADAPTER, "--display-text"};
    }
    return {};
}

const char* name(Client client) { return client == Client::Fb4 ? "fb4" : "fb3"; }

QString library(Client client) { return client == Client::Fb4 ? NUMBENCH_FB4_CLIENT : NUMBENCH_DEBIAN_FB3_CLIENT; }

// What the client library says of itself, as MON$CLIENT_VERSION shows it.
const char* versionPrefix(Client client) { return client == Client::Fb4 ? "LI-V4.0." : "LI-V3.0."; }

// CONFORMANCE_VALUES: one column set a row.
struct Value {
    int id;
    const char* column;
    const char* literal;
};
const Value Values[] = {
    {1, "DF34", "0.1"},
    {2, "DF34", "1E+300"},
    {3, "DF34", "0.3333333333333333333333333333333333"},
    {4, "DF34", "NaN"},
    {5, "DF16", "-4302.515708216903"},
    {6, "DF16", "NaN"},
    {7, "N25", "9007199254.740995"},
    {8, "N16", "123456789012.3456"},
    {9, "N16", "900719925474.0995"},
    {10, "DF34", "-0"},
    // the storages of real schemas, at their limits
    {11, "N41", "3276.7"},
    {12, "N41", "-3276.8"},
    {13, "N92", "21474836.47"},
    {14, "N184", "922337203685477.5807"},
    {15, "N184", "-922337203685477.5808"},
    {16, "N184", "1234567890123.4567"},
    {17, "N3810", "9999999999999999999999999999.9999999999"},
    {18, "N3810", "0.1"},
    {19, "DP", "0.1"},
    {20, "FL", "0.1"},
    {21, "I128", "170141183460469231731687303715884105727"},
    {22, "N16", "999999999999.9999"},
    {23, "N16", "0.1"},
};

// The columns of both tables and their declared types.
const char* const ColumnTypes = "DF34 DECFLOAT(34), DF16 DECFLOAT(16), N25 NUMERIC(25,15), N16 NUMERIC(16,4), "
                                "N41 NUMERIC(4,1), N92 NUMERIC(9,2), N184 NUMERIC(18,4), N3810 NUMERIC(38,10), "
                                "DP DOUBLE PRECISION, FL FLOAT, I128 INT128";

// The same columns in a database of the old types (DataTypeCompatibility =
// 3.0): DECFLOAT comes as DOUBLE PRECISION, NUMERIC(25,15) over a 64-bit
// integer. The first value of each column fits neither, so the fetch of
// its row fails and the cursor with it.
const Value OldTypesValues[] = {
    {1, "DF34", "1E+400"},  {2, "DF34", "0.1"},     {3, "DF34", "-0"},
    {4, "DF34", "-1E+500"}, {5, "DF34", "2.5"},     {11, "N25", "9007199254.740995"},
    {12, "N25", "0.1"},     {13, "N25", "-1234.5"},
};
bool failsInOldTypes(int id) { return id == 1 || id == 4 || id == 11; }

// A read as measured: the row `id` printed as `type`, `as` and `text`, or
// failed with an error containing `error`; with id 0, the whole run ended
// in that error before any row (the client cannot describe the column).
struct ReadCase {
    Adapter adapter;
    Client client;
    const char* column;
    int id;
    const char* type;
    const char* as;
    const char* text;
    const char* error;
};
const ReadCase ReadCases[] = {
    // QIBASE sets no buffer for a type it does not know: every row fails;
    // Firebird 3's client does not know DECFLOAT or INT128 at all
    {Adapter::Qt, Client::Fb4, "DF34", 1, nullptr, nullptr, nullptr, "empty pointer to data"},
    {Adapter::Qt, Client::Fb4, "DF34", 10, nullptr, nullptr, nullptr, "empty pointer to data"},
    {Adapter::Qt, Client::Fb4, "N25", 7, nullptr, nullptr, nullptr, "empty pointer to data"},
    {Adapter::Qt, Client::Fb3, "DF34", 0, nullptr, nullptr, nullptr, "Data type unknown"},
    // a scaled BIGINT becomes a double, by a multiplication that misses the
    // nearest double: a digit changes
    {Adapter::Qt, Client::Fb4, "N16", 8, "double", "double", "123456789012.34561", nullptr},
    {Adapter::Qt, Client::Fb4, "N16", 9, "double", "double", "900719925474.0996", nullptr},
    {Adapter::Qt, Client::Fb3, "N16", 8, "double", "double", "123456789012.34561", nullptr},

    // into a double: the backend's double of the scaled BIGINT, by a
    // division that may miss the nearest double; nothing for DECFLOAT or INT128
    {Adapter::SociDouble, Client::Fb4, "DF34", 1, nullptr, nullptr, nullptr,
     "Incorrect data type for numeric conversion"},
    {Adapter::SociDouble, Client::Fb4, "N25", 7, nullptr, nullptr, nullptr,
     "Incorrect data type for numeric conversion"},
    {Adapter::SociDouble, Client::Fb3, "DF16", 0, nullptr, nullptr, nullptr, "Data type unknown"},
    {Adapter::SociDouble, Client::Fb4, "N16", 8, "double", "double", "123456789012.3456", nullptr},
    {Adapter::SociDouble, Client::Fb4, "N16", 9, "double", "double", "900719925474.0996", nullptr},
    {Adapter::SociDouble, Client::Fb3, "N16", 9, "double", "double", "900719925474.0996", nullptr},
    // into a std::string: the scaled BIGINT's exact digits
    {Adapter::SociString, Client::Fb4, "DF34", 1, nullptr, nullptr, nullptr, "Unexpected string type"},
    {Adapter::SociString, Client::Fb4, "N16", 8, "std::string", "text", "123456789012.3456", nullptr},
    {Adapter::SociString, Client::Fb4, "N16", 9, "std::string", "text", "900719925474.0995", nullptr},
    {Adapter::SociString, Client::Fb3, "N25", 0, nullptr, nullptr, nullptr, "Data type unknown"},

    // what a program gets: DECFLOAT as a double, NUMERIC exact
    {Adapter::Bench, Client::Fb4, "DF34", 1, "Float", "double", "0.1", nullptr},
    {Adapter::Bench, Client::Fb4, "DF34", 2, "Float", "double", "1E+300", nullptr},
    {Adapter::Bench, Client::Fb4, "DF34", 3, "Float", "double", "0.3333333333333333", nullptr},
    {Adapter::Bench, Client::Fb4, "DF34", 4, "Float", "double", "NaN", nullptr},
    {Adapter::Bench, Client::Fb4, "DF34", 10, "Float", "double", "-0", nullptr},
    {Adapter::Bench, Client::Fb4, "DF16", 5, "Float", "double", "-4302.515708216903", nullptr},
    {Adapter::Bench, Client::Fb4, "N25", 7, "FMTBcd", "decimal", "9007199254.740995000000000", nullptr},
    {Adapter::Bench, Client::Fb4, "N16", 8, "BCD", "decimal", "123456789012.3456", nullptr},
    {Adapter::Bench, Client::Fb3, "N16", 9, "BCD", "decimal", "900719925474.0995", nullptr},
    {Adapter::Bench, Client::Fb3, "N25", 0, nullptr, nullptr, nullptr, "Data type unknown"},
    // what the grid shows: 15 significant digits of the double
    {Adapter::BenchDisplay, Client::Fb4, "DF34", 3, "Float", "text", "0.333333333333333", nullptr},
    {Adapter::BenchDisplay, Client::Fb4, "DF16", 5, "Float", "text", "-4302.5157082169", nullptr},
    {Adapter::BenchDisplay, Client::Fb4, "N25", 7, "FMTBcd", "text", "9007199254.740995", nullptr},
    {Adapter::BenchDisplay, Client::Fb4, "N16", 9, "BCD", "text", "900719925474.0995", nullptr},

    // the storages of real schemas: a scaled SMALLINT or INTEGER is a double
    // for QIBASE, by the same multiplication; an INT128 fails every row
    {Adapter::Qt, Client::Fb4, "N41", 11, "double", "double", "3276.7000000000003", nullptr},
    {Adapter::Qt, Client::Fb4, "N184", 14, "double", "double", "922337203685477.6", nullptr},
    {Adapter::Qt, Client::Fb4, "N3810", 17, nullptr, nullptr, nullptr, "empty pointer to data"},
    {Adapter::Qt, Client::Fb4, "I128", 21, nullptr, nullptr, nullptr, "empty pointer to data"},
    {Adapter::Qt, Client::Fb4, "FL", 20, "double", "double", "0.10000000149011612", nullptr},
    {Adapter::Qt, Client::Fb3, "N3810", 0, nullptr, nullptr, nullptr, "Data type unknown"},
    {Adapter::SociDouble, Client::Fb4, "N41", 11, "double", "double", "3276.7", nullptr},
    {Adapter::SociDouble, Client::Fb4, "N184", 15, "double", "double", "-922337203685477.6", nullptr},
    {Adapter::SociDouble, Client::Fb4, "N3810", 18, nullptr, nullptr, nullptr,
     "Incorrect data type for numeric conversion"},
    {Adapter::SociDouble, Client::Fb4, "DP", 19, "double", "double", "0.1", nullptr},
    {Adapter::SociString, Client::Fb4, "N184", 15, "std::string", "text", "-922337203685477.5808", nullptr},
    {Adapter::SociString, Client::Fb4, "N92", 13, "std::string", "text", "21474836.47", nullptr},
    // no string of a float or an INT128
    {Adapter::SociString, Client::Fb4, "DP", 19, nullptr, nullptr, nullptr, "Unexpected string type"},
    {Adapter::SociString, Client::Fb4, "I128", 21, nullptr, nullptr, nullptr, "Unexpected string type"},
    {Adapter::Bench, Client::Fb4, "N41", 11, "BCD", "decimal", "3276.7", nullptr},
    {Adapter::Bench, Client::Fb4, "N184", 15, "BCD", "decimal", "-922337203685477.5808", nullptr},
    {Adapter::Bench, Client::Fb4, "N3810", 17, "FMTBcd", "decimal", "9999999999999999999999999999.9999999999", nullptr},
    {Adapter::Bench, Client::Fb4, "I128", 21, "FMTBcd", "decimal", "170141183460469231731687303715884105727", nullptr},
    {Adapter::Bench, Client::Fb4, "FL", 20, "Float", "double", "0.10000000149011612", nullptr},
    {Adapter::Bench, Client::Fb3, "I128", 0, nullptr, nullptr, nullptr, "Data type unknown"},
    {Adapter::BenchDisplay, Client::Fb4, "FL", 20, "Float", "text", "0.100000001490116", nullptr},
};

// A write as measured: the engine then holds `stored` (its own text of the
// value), or the row (or the whole run) failed with an error containing
// `error` and nothing was stored.
struct WriteCase {
    Adapter adapter;
    Client client;
    const char* column;
    const char* mode;
    const char* literal;
    const char* stored;
    const char* error;
};
const WriteCase WriteCases[] = {
    // text goes through a double, and the double is truncated to the scale
    {Adapter::Qt, Client::Fb4, "N16", "text", "900719925474.0995", "900719925474.0994", nullptr},
    // out of range: the smallest BIGINT, and no error
    {Adapter::Qt, Client::Fb4, "N16", "text", "1E+300", "-922337203685477.5808", nullptr},
    {Adapter::Qt, Client::Fb4, "N16", "native", "900719925474.0995", "900719925474.0994", nullptr},
    {Adapter::Qt, Client::Fb3, "N16", "text", "123456789012.3456", "123456789012.3456", nullptr},
    {Adapter::Qt, Client::Fb4, "DF34", "text", "0.1", nullptr, "empty pointer to data"},
    {Adapter::Qt, Client::Fb3, "DF34", "text", "0.1", nullptr, "Data type unknown"},

    // text is parsed digit by digit, but the digits past the scale are cut off
    {Adapter::SociDouble, Client::Fb4, "N16", "text", "9007199254.740995", "9007199254.7409", nullptr},
    {Adapter::SociDouble, Client::Fb4, "N16", "text", "1E+300", nullptr, "Could not parse decimal value"},
    {Adapter::SociDouble, Client::Fb4, "N16", "native", "900719925474.0995", "900719925474.0994", nullptr},
    {Adapter::SociDouble, Client::Fb4, "DF34", "text", "0.1", nullptr, "Unexpected string type"},
    {Adapter::SociDouble, Client::Fb4, "DF34", "native", "0.1", nullptr, "Incorrect data type for numeric conversion"},
    {Adapter::SociDouble, Client::Fb3, "N25", "text", "0.1", nullptr, "Data type unknown"},

    // NUMERIC kept exact, rounded at the scale
    {Adapter::Bench, Client::Fb4, "N16", "text", "900719925474.0995", "900719925474.0995", nullptr},
    {Adapter::Bench, Client::Fb4, "N16", "text", "9007199254.740995", "9007199254.7410", nullptr},
    {Adapter::Bench, Client::Fb4, "N16", "native", "0.1", nullptr, "no double setter"},
    {Adapter::Bench, Client::Fb4, "N25", "text", "9007199254.740995", "9007199254.740995000000000", nullptr},
    // DECFLOAT through a double either way
    {Adapter::Bench, Client::Fb4, "DF34", "text", "0.3333333333333333333333333333333333", "0.3333333333333333",
     nullptr},
    {Adapter::Bench, Client::Fb4, "DF34", "native", "1E+300", "1E+300", nullptr},
    {Adapter::Bench, Client::Fb4, "DF16", "native", "-4302.515708216903", "-4302.515708216903", nullptr},
    {Adapter::Bench, Client::Fb3, "N16", "text", "123456789012.3456", "123456789012.3456", nullptr},
    {Adapter::Bench, Client::Fb3, "DF34", "text", "0.1", nullptr, "Data type unknown"},
};

// A lookup as measured: row `id`, the engine's own text of its value bound
// as `mode` in `WHERE column = ?`, came back alone (Found), no row came back
// (Missed), only another row did (Other), or the line failed with an error
// containing `error` (Failed); with id 0, the run ended in that error.
enum class Lookup { Found, Missed, Other, Failed };
struct FindCase {
    Adapter adapter;
    Client client;
    const char* column;
    const char* mode;
    int id;
    Lookup answer;
    const char* error;
};
const FindCase FindCases[] = {
    // QIBASE: text for a scaled BIGINT goes through a double, as in writes
    {Adapter::Qt, Client::Fb4, "N16", "text", 23, Lookup::Found, nullptr},
    {Adapter::Qt, Client::Fb4, "N16", "text", 22, Lookup::Missed, nullptr},
    {Adapter::Qt, Client::Fb4, "N16", "native", 22, Lookup::Missed, nullptr},
    {Adapter::Qt, Client::Fb4, "N16", "native", 23, Lookup::Found, nullptr},
    // the largest NUMERIC(18,4), through a double, wraps round to the smallest
    {Adapter::Qt, Client::Fb4, "N184", "text", 14, Lookup::Other, nullptr},
    {Adapter::Qt, Client::Fb4, "N184", "text", 15, Lookup::Found, nullptr},
    {Adapter::Qt, Client::Fb4, "N184", "native", 16, Lookup::Missed, nullptr},
    {Adapter::Qt, Client::Fb4, "N41", "native", 11, Lookup::Found, nullptr},
    {Adapter::Qt, Client::Fb4, "N3810", "text", 18, Lookup::Failed, "empty pointer to data"},
    {Adapter::Qt, Client::Fb4, "DP", "native", 19, Lookup::Found, nullptr},
    {Adapter::Qt, Client::Fb4, "FL", "text", 20, Lookup::Found, nullptr},
    {Adapter::Qt, Client::Fb3, "N16", "native", 23, Lookup::Found, nullptr},
    {Adapter::Qt, Client::Fb3, "N3810", "text", 0, Lookup::Failed, "Data type unknown"},

    // SOCI: a string is parsed digit by digit, a double rounds
    {Adapter::SociDouble, Client::Fb4, "N16", "text", 22, Lookup::Found, nullptr},
    {Adapter::SociDouble, Client::Fb4, "N16", "native", 22, Lookup::Missed, nullptr},
    {Adapter::SociDouble, Client::Fb4, "N16", "native", 23, Lookup::Found, nullptr},
    {Adapter::SociDouble, Client::Fb4, "N184", "text", 14, Lookup::Found, nullptr},
    {Adapter::SociDouble, Client::Fb4, "N184", "native", 14, Lookup::Other, nullptr},
    {Adapter::SociDouble, Client::Fb4, "N184", "native", 16, Lookup::Missed, nullptr},
    {Adapter::SociDouble, Client::Fb4, "N3810", "native", 18, Lookup::Failed, "Incorrect data type"},
    {Adapter::SociDouble, Client::Fb4, "DP", "text", 19, Lookup::Failed, "Unexpected string type"},
    {Adapter::SociDouble, Client::Fb4, "DP", "native", 19, Lookup::Found, nullptr},
    {Adapter::SociDouble, Client::Fb4, "FL", "native", 20, Lookup::Found, nullptr},
    {Adapter::SociDouble, Client::Fb3, "N16", "text", 22, Lookup::Found, nullptr},

    // the bench: text into the field, exact; no double setter but a float field's
    {Adapter::Bench, Client::Fb4, "N16", "text", 22, Lookup::Found, nullptr},
    {Adapter::Bench, Client::Fb4, "N16", "native", 22, Lookup::Failed, "no double setter"},
    {Adapter::Bench, Client::Fb4, "N3810", "text", 17, Lookup::Found, nullptr},
    {Adapter::Bench, Client::Fb4, "N184", "text", 16, Lookup::Found, nullptr},
    // the field takes no more integer digits than the declared precision
    // allows, though the storage holds them
    {Adapter::Bench, Client::Fb4, "N41", "text", 11, Lookup::Failed, "is out of range for field N41"},
    {Adapter::Bench, Client::Fb4, "N184", "text", 14, Lookup::Failed, "is out of range for field N184"},
    {Adapter::Bench, Client::Fb4, "I128", "text", 21, Lookup::Failed, "is out of range for field I128"},
    {Adapter::Bench, Client::Fb4, "DP", "text", 19, Lookup::Found, nullptr},
    {Adapter::Bench, Client::Fb4, "FL", "native", 20, Lookup::Found, nullptr},
    {Adapter::Bench, Client::Fb3, "N16", "text", 22, Lookup::Found, nullptr},
    {Adapter::Bench, Client::Fb3, "I128", "text", 0, Lookup::Failed, "Data type unknown"},
};

// A write case's row id: its place in the table, so that no two share one.
int idOf(const WriteCase& c) { return static_cast<int>(&c - WriteCases) + 1; }

std::string runId(Adapter adapter, Client client, const std::string& column, const std::string& mode)
{
    return std::string(name(adapter)) + "-" + name(client) + "-" + column + "-" + mode;
}

struct AdapterRun {
    std::string label;  // the command line, for messages
    bool reading = false;
    bool finding = false;
    std::vector<int> input;  // the ids written, in order
    bool finished = false;  // exited by itself within the time limit
    int exitCode = -1;
    QByteArray out, err;
    std::vector<QJsonObject> lines;  // stdout, parsed (a line that is no object: empty)
    std::vector<std::string> parseErrors;

    std::string context() const
    {
        return label + "\n--- stdout:\n" + out.toStdString() + "--- stderr:\n" + err.toStdString();
    }
    // The message of an error that ended the run; empty when none did.
    std::string endingError() const
    {
        if (lines.empty() || lines.back().size() != 1 || !lines.back().contains("error"))
            return {};
        return lines.back().value("error").toString().toStdString();
    }
    const QJsonObject* row(int id) const
    {
        for (size_t i = 1; i < lines.size(); ++i)
            if (lines[i].value("id").toInt(-1) == id)
                return &lines[i];
        return nullptr;
    }
};

class CppAdaptersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        try {
            server_ = testing_db::testServer();
            if (!server_)
                throw std::runtime_error("the adapters are measured against a server: run this under "
                                         "scripts/with-test-server.sh (NUMBENCH_TEST_SERVER is unset)");
            for (const Client client : {Client::Fb4, Client::Fb3})
                if (!std::filesystem::exists(library(client).toStdString()))
                    throw std::runtime_error("no client library " + library(client).toStdString()
                                             + "; run scripts/setup.sh");
            const char* alias = std::getenv("FB3TYPES_ALIAS");
            if (!alias || !*alias)
                throw std::runtime_error("FB3TYPES_ALIAS is unset: run this from CTest, whose test server has a "
                                         "database alias with DataTypeCompatibility = 3.0");
            directory_ = std::make_unique<testing_db::TemporaryDirectory>();
            path_ = server_->path + "/" + directory_->path().filename().string() + ".FDB";
            oldTypesPath_ = alias;
            connection_ = std::make_unique<db::Connection>();
            oldTypesConnection_ = std::make_unique<db::Connection>();
            testing_db::configure(*connection_, path_);
            testing_db::configure(*oldTypesConnection_, oldTypesPath_);
            fill(*connection_, created_, Values);
            fill(*oldTypesConnection_, oldTypesCreated_, OldTypesValues);
            readEngineText();
        } catch (const std::exception& error) {
            setUpError_ = error.what();
        }
    }

    // Creates the database and its tables and stores `values`, each
    // converted by the engine from its text.
    template <size_t N> static void fill(db::Connection& connection, bool& created, const Value (&values)[N])
    {
        testing_db::createEmptyDatabase(connection);
        created = true;
        connection.executeImmediate(std::string("CREATE TABLE CONFORMANCE_VALUES (ID INTEGER NOT NULL PRIMARY KEY, ")
                                    + ColumnTypes + ")");
        connection.executeImmediate(
            std::string("CREATE TABLE CONFORMANCE_WRITES (RUN_ID VARCHAR(64) NOT NULL, ID INTEGER NOT NULL, ")
            + ColumnTypes + ", PRIMARY KEY (RUN_ID, ID))");
        for (const Value& value : values) {
            db::Transaction transaction(connection);
            db::Statement insert(connection, transaction,
                                 std::string("INSERT INTO CONFORMANCE_VALUES (ID, ") + value.column
                                     + ") VALUES (?, CAST(? AS VARCHAR(60)))");
            std::vector<std::byte> in(insert.input().size());
            const auto& id = insert.input().columns().at(0);
            const auto& text = insert.input().columns().at(1);
            db::ValueCodec::setInt64(id, in.data(), value.id);
            db::ValueCodec::setNull(text, in.data(), false);
            db::ValueCodec::writeString(text, in.data(), value.literal);
            insert.execute(transaction, in.data());
            transaction.commit();
        }
        connection.disconnect();
    }

    // The engine's own text of every value, what a lookup is given.
    static void readEngineText()
    {
        std::string text;
        for (const char* column : {"DF34", "DF16", "N25", "N16", "N41", "N92", "N184", "N3810", "DP", "FL", "I128"})
            text += std::string(text.empty() ? "" : ", ") + "CAST(" + column + " AS VARCHAR(60))";
        db::Connection connection;
        testing_db::configure(connection, path_);
        connection.ensureConnected();
        db::Transaction transaction(connection, db::Transaction::Mode::ReadOnly);
        db::Statement select(connection, transaction, "SELECT ID, COALESCE(" + text + ") FROM CONFORMANCE_VALUES");
        std::vector<std::byte> out(select.output().size());
        const auto& id = select.output().columns().at(0);
        const auto& value = select.output().columns().at(1);
        select.fetchAll(transaction, nullptr, out.data(), [&](std::byte* row) {
            engineText_[static_cast<int>(db::ValueCodec::readInt64(id, row))] = db::ValueCodec::readString(value, row);
            return row;
        });
    }

    static void drop(db::Connection* connection, bool& created, const std::string& path)
    {
        if (!created)
            return;
        try {
            connection->dropDatabase();
        } catch (const std::exception& error) {
            ADD_FAILURE() << "dropping " << path << " on the test server: " << error.what();
        }
        created = false;
    }

    static void TearDownTestSuite()
    {
        runs_.clear();
        drop(connection_.get(), created_, path_);
        drop(oldTypesConnection_.get(), oldTypesCreated_, oldTypesPath_);
        connection_.reset();
        oldTypesConnection_.reset();
        directory_.reset();
    }

    void SetUp() override
    {
        if (!setUpError_.empty())
            FAIL() << "setting up the database: " << setUpError_;
    }

    // `oldTypes`: from the database of the old types.
    static const AdapterRun& read(Adapter adapter, Client client, const std::string& column, bool oldTypes = false)
    {
        const std::string key = std::string(name(adapter)) + " " + name(client) + " read " + column
            + (oldTypes ? " (DataTypeCompatibility = 3.0)" : "");
        if (auto found = runs_.find(key); found != runs_.end())
            return found->second;
        AdapterRun run
            = start(adapter, client, {"read", QString::fromStdString(column)}, {}, oldTypes ? oldTypesPath_ : path_);
        run.label = key;
        run.reading = true;
        return runs_.emplace(key, std::move(run)).first->second;
    }

    // One run for every write case of the same adapter, client, column and mode.
    static const AdapterRun& write(Adapter adapter, Client client, const std::string& column, const std::string& mode)
    {
        const std::string id = runId(adapter, client, column, mode);
        const std::string key = std::string(name(adapter)) + " " + name(client) + " write " + column + " " + mode;
        if (auto found = runs_.find(key); found != runs_.end())
            return found->second;
        QByteArray input;
        std::vector<int> ids;
        for (const WriteCase& c : WriteCases)
            if (c.adapter == adapter && c.client == client && c.column == column && c.mode == mode) {
                input += QByteArray::number(idOf(c)) + '\t' + c.literal + '\n';
                ids.push_back(idOf(c));
            }
        AdapterRun run
            = start(adapter, client,
                    {"write", QString::fromStdString(column), QString::fromStdString(mode), QString::fromStdString(id)},
                    input, path_);
        run.label = key;
        run.input = ids;
        return runs_.emplace(key, std::move(run)).first->second;
    }

    // One lookup run for every row of the column, each given the engine's text of its value.
    static const AdapterRun& find(Adapter adapter, Client client, const std::string& column, const std::string& mode)
    {
        const std::string key = std::string(name(adapter)) + " " + name(client) + " find " + column + " " + mode;
        if (auto found = runs_.find(key); found != runs_.end())
            return found->second;
        QByteArray input;
        std::vector<int> ids;
        for (const Value& value : Values)
            if (value.column == column) {
                input
                    += QByteArray::number(value.id) + '\t' + QByteArray::fromStdString(engineText_.at(value.id)) + '\n';
                ids.push_back(value.id);
            }
        AdapterRun run = start(adapter, client, {"find", QString::fromStdString(column), QString::fromStdString(mode)},
                               input, path_);
        run.label = key;
        run.finding = true;
        run.input = ids;
        return runs_.emplace(key, std::move(run)).first->second;
    }

    // A run of the adapter with these arguments, on Firebird 4's client.
    static AdapterRun run(Adapter adapter, const QStringList& arguments)
    {
        AdapterRun run = start(adapter, Client::Fb4, arguments, "1\t0.1\n", path_);
        run.label = std::string(name(adapter)) + " " + arguments.join(' ').toStdString();
        return run;
    }

    // The engine's own text of what a write stored; nothing for no row or NULL.
    static std::optional<std::string> stored(const WriteCase& c)
    {
        db::Connection connection;
        testing_db::configure(connection, path_);
        connection.ensureConnected();
        db::Transaction transaction(connection, db::Transaction::Mode::ReadOnly);
        db::Statement select(connection, transaction,
                             std::string("SELECT CAST(") + c.column
                                 + " AS VARCHAR(60)) FROM CONFORMANCE_WRITES WHERE RUN_ID = ? AND ID = ?");
        std::vector<std::byte> in(select.input().size()), out(select.output().size());
        const auto& run = select.input().columns().at(0);
        const auto& id = select.input().columns().at(1);
        db::ValueCodec::setNull(run, in.data(), false);
        db::ValueCodec::writeString(run, in.data(), runId(c.adapter, c.client, c.column, c.mode));
        db::ValueCodec::setInt64(id, in.data(), idOf(c));
        const auto& value = select.output().columns().at(0);
        std::optional<std::string> text;
        select.fetchAll(transaction, in.data(), out.data(), [&](std::byte* row) {
            if (!db::ValueCodec::isNull(value, row))
                text = db::ValueCodec::readString(value, row);
            return row;
        });
        return text;
    }

private:
    static AdapterRun start(Adapter adapter, Client client, const QStringList& arguments, const QByteArray& input,
                            const std::string& database)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("FIREBIRD");
        const QString path = QString::fromStdString(database);
        const QString host = QString::fromStdString(server_->host);
        const QString port = QString::number(server_->port);
        environment.insert("NUMBENCH_DB", host + "/" + port + ":" + path);
        environment.insert("NUMBENCH_DB_HOST", host);
        environment.insert("NUMBENCH_DB_PORT", port);
        environment.insert("NUMBENCH_DB_PATH", path);
        environment.insert("NUMBENCH_FBCLIENT", library(client));
        environment.insert("LD_LIBRARY_PATH",
                           QString::fromStdString(std::filesystem::path(library(client).toStdString()).parent_path()));

        QProcess process;
        process.setProcessEnvironment(environment);
        const QStringList program = command(adapter);
        process.start(program.front(), program.mid(1) + arguments);
        AdapterRun run;
        if (!process.waitForStarted(10000)) {
            run.err = process.errorString().toUtf8();
            return run;
        }
        process.write(input);
        process.closeWriteChannel();
        run.finished = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit;
        if (!run.finished) {
            process.kill();
            process.waitForFinished(5000);
        }
        run.exitCode = process.exitCode();
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        for (const QByteArray& line : run.out.split('\n')) {
            if (line.isEmpty())
                continue;
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(line, &error);
            if (error.error != QJsonParseError::NoError || !document.isObject())
                run.parseErrors.push_back(line.toStdString());
            run.lines.push_back(document.object());
        }
        return run;
    }

    static inline std::optional<db::ServerLocation> server_;
    static inline std::unique_ptr<testing_db::TemporaryDirectory> directory_;
    static inline std::unique_ptr<db::Connection> connection_;
    static inline std::unique_ptr<db::Connection> oldTypesConnection_;
    static inline std::string path_, oldTypesPath_;
    static inline bool created_ = false, oldTypesCreated_ = false;
    static inline std::string setUpError_;
    static inline std::map<std::string, AdapterRun> runs_;
    static inline std::map<int, std::string> engineText_;
};

bool isInteger(const QJsonValue& value)
{
    return value.isDouble() && value.toDouble() == static_cast<double>(value.toInteger());
}

bool isText(const QJsonValue& value) { return value.isString() && !value.toString().isEmpty(); }

std::set<QString> keys(const QJsonObject& object)
{
    const QStringList list = object.keys();
    return {list.begin(), list.end()};
}

// The words of "as" (drivers/README.md).
const std::set<QString> HeldAs = {"double", "decimal", "scaled-integer", "text"};

// What drivers/README.md asks of a run, fault by fault.
std::vector<std::string> protocolFaults(const AdapterRun& run, const std::vector<int>& expectedIds)
{
    std::vector<std::string> faults;
    if (!run.finished)
        return {"did not exit by itself within the time limit"};
    if (run.exitCode != 0 && run.exitCode != 1)
        faults.push_back("exit status " + std::to_string(run.exitCode));
    for (const std::string& line : run.parseErrors)
        faults.push_back("not a JSON object: " + line);
    if (!run.out.isEmpty() && !run.out.endsWith('\n'))
        faults.push_back("the last line is not ended");
    const QByteArray password = qgetenv("ISC_PASSWORD");
    if (!password.isEmpty() && (run.out.contains(password) || run.err.contains(password)))
        faults.push_back("the password is printed");
    if (run.lines.empty())
        return faults.empty() ? std::vector<std::string>{"printed nothing"} : faults;

    const QJsonObject& first = run.lines.front();
    const std::set<QString> firstKeys = keys(first);
    if (!isText(first.value("layer")) || !isText(first.value("version"))
        || !(firstKeys == std::set<QString>{"layer", "version"}
             || (firstKeys == std::set<QString>{"layer", "version", "client"} && isText(first.value("client")))))
        faults.push_back("the first line is not {layer, version[, client]}");

    const bool ended = !run.endingError().empty();
    if (ended != (run.exitCode == 1))
        faults.push_back(ended ? "ended with an error but exit status 0" : "exit status 1 without an ending error");
    const size_t last = run.lines.size() - (ended ? 1 : 0);
    std::vector<int> ids;
    for (size_t i = 1; i < last; ++i) {
        const QJsonObject& line = run.lines[i];
        const std::set<QString> k = keys(line);
        const std::string text = QJsonDocument(line).toJson(QJsonDocument::Compact).toStdString();
        if (!isInteger(line.value("id"))) {
            faults.push_back("no integer id: " + text);
            continue;
        }
        ids.push_back(line.value("id").toInt());
        const bool failed = k == std::set<QString>{"id", "error"} && isText(line.value("error"));
        const bool heldAs = HeldAs.count(line.value("as").toString()) == 1;
        const bool found = line.value("found").isBool() && isInteger(line.value("rows"))
            && line.value("rows").toInt() >= (line.value("found").toBool() ? 1 : 0);
        const bool fits = run.reading ? (k == std::set<QString>{"id", "type", "as", "text"}
                                         && isText(line.value("type")) && heldAs && line.value("text").isString())
                || (k == std::set<QString>{"id", "type", "null"} && isText(line.value("type"))
                    && line.value("null") == QJsonValue(true))
            : run.finding
            ? k == std::set<QString>{"id", "found", "rows", "bound", "type", "as"} && found
                && line.value("bound").isString() && isText(line.value("type")) && heldAs
            : k == std::set<QString>{"id", "ok", "bound", "type", "as"} && line.value("ok") == QJsonValue(true)
                && line.value("bound").isString() && isText(line.value("type")) && heldAs;
        if (!failed && !fits)
            faults.push_back("a line of neither form: " + text);
    }
    // every row or input line once, in order; a run that ended early may stop short
    const bool prefix = ids.size() <= expectedIds.size() && std::equal(ids.begin(), ids.end(), expectedIds.begin());
    if (!prefix || (!ended && ids.size() != expectedIds.size()))
        faults.push_back("the ids are not the rows or input lines, in order");
    return faults;
}

template <size_t N> std::vector<int> idsIn(const std::string& column, const Value (&values)[N])
{
    std::vector<int> ids;
    for (const Value& value : values)
        if (value.column == column)
            ids.push_back(value.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::string listed(const std::vector<std::string>& faults)
{
    std::string text;
    for (const std::string& fault : faults)
        text += "  " + fault + "\n";
    return text;
}

TEST_F(CppAdaptersTest, EveryRunFollowsTheProtocolAndUsesTheClientItWasGiven)
{
    std::set<const AdapterRun*> checked;
    const auto check = [&](const AdapterRun& run, Client client, const std::vector<int>& ids) {
        if (!checked.insert(&run).second)
            return;
        const auto faults = protocolFaults(run, ids);
        EXPECT_TRUE(faults.empty()) << listed(faults) << run.context();
        const std::string version = run.lines.empty() ? "" : run.lines.front().value("client").toString().toStdString();
        EXPECT_EQ(version.rfind(versionPrefix(client), 0), 0u) << "not run on the client it was given\n"
                                                               << run.context();
    };
    for (const ReadCase& c : ReadCases)
        check(read(c.adapter, c.client, c.column), c.client, idsIn(c.column, Values));
    for (const WriteCase& c : WriteCases) {
        const AdapterRun& run = write(c.adapter, c.client, c.column, c.mode);
        check(run, c.client, run.input);
    }
    for (const FindCase& c : FindCases) {
        const AdapterRun& run = find(c.adapter, c.client, c.column, c.mode);
        check(run, c.client, run.input);
    }
}

TEST_F(CppAdaptersTest, EachLayerReadsTheValuesAsMeasured)
{
    for (const ReadCase& c : ReadCases) {
        const AdapterRun& run = read(c.adapter, c.client, c.column);
        SCOPED_TRACE(run.context());
        if (c.id == 0) {
            EXPECT_NE(run.endingError().find(c.error), std::string::npos) << "expected the run to end with " << c.error;
            EXPECT_EQ(run.lines.size(), 2u) << "rows before the error";
            continue;
        }
        const QJsonObject* row = run.row(c.id);
        ASSERT_NE(row, nullptr) << "no line for row " << c.id;
        if (c.error) {
            EXPECT_NE(row->value("error").toString().toStdString().find(c.error), std::string::npos)
                << "row " << c.id << ": expected an error with " << c.error;
            continue;
        }
        EXPECT_EQ(row->value("type").toString().toStdString(), c.type) << "row " << c.id;
        EXPECT_EQ(row->value("as").toString().toStdString(), c.as) << "row " << c.id;
        EXPECT_EQ(row->value("text").toString().toStdString(), c.text) << "row " << c.id;
    }
}

// Every layer's cursor dies on the first value beyond the old types; the
// adapter goes on, so only the rows the engine cannot hand over are
// errors, and a double keeps the sign of a negative zero.
TEST_F(CppAdaptersTest, ACursorThatFailsOnItsFirstValueHidesNoOtherValue)
{
    struct Case {
        Adapter adapter;
        const char* column;
        const char* negativeZero;  // the text of row 3 (DF34's -0), or nullptr
    };
    const Case cases[] = {
        {Adapter::Qt, "DF34", "-0"},
        {Adapter::Qt, "N25", nullptr},
        {Adapter::SociDouble, "DF34", "-0"},
        {Adapter::SociDouble, "N25", nullptr},
        // SOCI has no string of a DOUBLE PRECISION: its rows fail alike
        {Adapter::SociString, "N25", nullptr},
        {Adapter::Bench, "DF34", "-0"},
        {Adapter::Bench, "N25", nullptr},
        {Adapter::BenchDisplay, "DF34", "0"},
    };
    for (const Case& c : cases)
        for (const Client client : {Client::Fb4, Client::Fb3}) {
            const AdapterRun& run = read(c.adapter, client, c.column, true);
            SCOPED_TRACE(run.context());
            const auto faults = protocolFaults(run, idsIn(c.column, OldTypesValues));
            EXPECT_TRUE(faults.empty()) << listed(faults);
            EXPECT_EQ(run.endingError(), "");
            for (const int id : idsIn(c.column, OldTypesValues)) {
                const QJsonObject* row = run.row(id);
                ASSERT_NE(row, nullptr) << "no line for row " << id;
                EXPECT_EQ(row->contains("error"), failsInOldTypes(id)) << "row " << id;
                EXPECT_EQ(row->contains("text"), !failsInOldTypes(id)) << "row " << id;
            }
            if (c.negativeZero && run.row(3)) {
                EXPECT_EQ(run.row(3)->value("text").toString().toStdString(), c.negativeZero);
            }
        }
}

TEST_F(CppAdaptersTest, EachLayerWritesTheValuesAsMeasured)
{
    for (const WriteCase& c : WriteCases) {
        const AdapterRun& run = write(c.adapter, c.client, c.column, c.mode);
        SCOPED_TRACE(run.context());
        const QJsonObject* row = run.row(idOf(c));
        const std::optional<std::string> value = stored(c);
        if (c.error) {
            const std::string message = row ? row->value("error").toString().toStdString() : run.endingError();
            EXPECT_NE(message.find(c.error), std::string::npos) << c.literal << ": expected an error with " << c.error;
            EXPECT_FALSE(value) << c.literal << " stored as " << value.value_or("");
            continue;
        }
        ASSERT_NE(row, nullptr) << "no line for " << c.literal;
        EXPECT_EQ(row->value("ok"), QJsonValue(true)) << c.literal;
        EXPECT_EQ(value.value_or("(nothing)"), c.stored) << c.literal;
    }
}

TEST_F(CppAdaptersTest, EachLayerFindsTheValuesAsMeasured)
{
    for (const FindCase& c : FindCases) {
        const AdapterRun& run = find(c.adapter, c.client, c.column, c.mode);
        SCOPED_TRACE(run.context());
        if (c.id == 0) {
            EXPECT_NE(run.endingError().find(c.error), std::string::npos) << "expected the run to end with " << c.error;
            EXPECT_EQ(run.lines.size(), 2u) << "lines before the error";
            continue;
        }
        const QJsonObject* row = run.row(c.id);
        ASSERT_NE(row, nullptr) << "no line for row " << c.id;
        if (c.answer == Lookup::Failed) {
            EXPECT_NE(row->value("error").toString().toStdString().find(c.error), std::string::npos)
                << "row " << c.id << ": expected an error with " << c.error;
            continue;
        }
        ASSERT_TRUE(row->contains("found")) << "row " << c.id;
        const bool found = row->value("found").toBool();
        const int rows = row->value("rows").toInt();
        const Lookup answer = found && rows == 1 ? Lookup::Found
            : rows == 0                          ? Lookup::Missed
            : !found                             ? Lookup::Other
                                                 : Lookup::Failed;
        EXPECT_EQ(static_cast<int>(answer), static_cast<int>(c.answer))
            << "row " << c.id << " (0 found, 1 missed, 2 another row)";
    }
}

// The column name goes into the statements as it stands: anything but an
// identifier of A-Z, 0-9 and _, a letter first, at most 63 characters, is
// refused before the database is touched, as is a mode it does not know.
TEST_F(CppAdaptersTest, AColumnNameOrModeOutsideTheRuleIsAUsageError)
{
    const QStringList refused[] = {
        {"find", "N16;DROP", "text"},
        {"read", "N16 OR 1=1"},
        {"write", "N16) VALUES ('x', 1, 1); --", "text", "usage-1"},
        {"find", "n16", "native"},
        {"find", "_N16", "text"},
        {"read", "\"N16\""},
        {"read", QString("N\u00c416")},
        {"read", QString(64, 'N')},
        {"read", ""},
        {"find", "N16", "exact"},
        {"find", "N16"},
        {"find", "N16", "text", "extra"},
        {"look", "N16", "text"},
        {},
    };
    for (const Adapter adapter : {Adapter::Qt, Adapter::SociDouble, Adapter::Bench})
        for (const QStringList& arguments : refused) {
            const AdapterRun result = run(adapter, arguments);
            SCOPED_TRACE(result.context());
            EXPECT_TRUE(result.finished);
            EXPECT_EQ(result.exitCode, 1);
            ASSERT_EQ(result.lines.size(), 1u);
            EXPECT_NE(result.endingError().find("usage"), std::string::npos);
        }
    // the rule lets a long name through; the engine has no such column
    for (const Adapter adapter : {Adapter::Qt, Adapter::SociDouble, Adapter::Bench}) {
        const AdapterRun result = run(adapter, {"find", QString(63, 'N'), "text"});
        SCOPED_TRACE(result.context());
        EXPECT_TRUE(result.lines.size() >= 2 && result.lines.front().contains("layer"));
        EXPECT_NE(result.out.indexOf("Column unknown"), -1);
    }
}

}  // namespace
