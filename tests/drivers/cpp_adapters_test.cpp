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

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

enum class Adapter { Qt, Soci, Bench };
enum class Client { Fb4, Fb3 };

const char* name(Adapter adapter)
{
    switch (adapter) {
    case Adapter::Qt: return "qt_qibase";
    case Adapter::Soci: return "soci_firebird";
    case Adapter::Bench: return "bench_fields";
    }
    return "?";
}

QString program(Adapter adapter)
{
    switch (adapter) {
    case Adapter::Qt: return NUMBENCH_QT_QIBASE_ADAPTER;
    case Adapter::Soci: return NUMBENCH_SOCI_FIREBIRD_ADAPTER;
    case Adapter::Bench: return NUMBENCH_BENCH_FIELDS_ADAPTER;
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
};

// A read as measured: the row `id` printed as `type` and `text`; or, with
// id 0, the whole run ended in an error containing `error`.
struct ReadCase {
    Adapter adapter;
    Client client;
    const char* column;
    int id;
    const char* type;
    const char* text;
    const char* error;
};
const ReadCase ReadCases[] = {
    // QIBASE sets no buffer for a type it does not know, and Firebird 3's
    // client does not know DECFLOAT or INT128 at all
    {Adapter::Qt, Client::Fb4, "DF34", 0, nullptr, nullptr, "empty pointer to data"},
    {Adapter::Qt, Client::Fb4, "N25", 0, nullptr, nullptr, "empty pointer to data"},
    {Adapter::Qt, Client::Fb3, "DF34", 0, nullptr, nullptr, "Data type unknown"},
    // a scaled BIGINT becomes a double, by a multiplication that misses the
    // nearest double: a digit changes
    {Adapter::Qt, Client::Fb4, "N16", 8, "double", "123456789012.34561", nullptr},
    {Adapter::Qt, Client::Fb4, "N16", 9, "double", "900719925474.0996", nullptr},
    {Adapter::Qt, Client::Fb3, "N16", 8, "double", "123456789012.34561", nullptr},

    {Adapter::Soci, Client::Fb4, "DF34", 0, nullptr, nullptr, "not supported for dynamic queries"},
    {Adapter::Soci, Client::Fb4, "N25", 0, nullptr, nullptr, "not supported for dynamic queries"},
    {Adapter::Soci, Client::Fb3, "DF16", 0, nullptr, nullptr, "Data type unknown"},
    // a double, and a stream's default six significant digits
    {Adapter::Soci, Client::Fb4, "N16", 8, "dt_double", "1.23457e+11", nullptr},
    {Adapter::Soci, Client::Fb4, "N16", 9, "dt_double", "9.0072e+11", nullptr},
    {Adapter::Soci, Client::Fb3, "N16", 9, "dt_double", "9.0072e+11", nullptr},

    // DECFLOAT as a double shown with 15 significant digits; NUMERIC exact
    {Adapter::Bench, Client::Fb4, "DF34", 1, "Float", "0.1", nullptr},
    {Adapter::Bench, Client::Fb4, "DF34", 2, "Float", "1E300", nullptr},
    {Adapter::Bench, Client::Fb4, "DF34", 3, "Float", "0.333333333333333", nullptr},
    {Adapter::Bench, Client::Fb4, "DF34", 4, "Float", "NaN", nullptr},
    {Adapter::Bench, Client::Fb4, "DF16", 5, "Float", "-4302.5157082169", nullptr},
    {Adapter::Bench, Client::Fb4, "N25", 7, "FMTBcd", "9007199254.740995", nullptr},
    {Adapter::Bench, Client::Fb4, "N16", 8, "BCD", "123456789012.3456", nullptr},
    {Adapter::Bench, Client::Fb4, "N16", 9, "BCD", "900719925474.0995", nullptr},
    {Adapter::Bench, Client::Fb3, "N16", 9, "BCD", "900719925474.0995", nullptr},
    {Adapter::Bench, Client::Fb3, "N25", 0, nullptr, nullptr, "Data type unknown"},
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
    {Adapter::Soci, Client::Fb4, "N16", "text", "9007199254.740995", "9007199254.7409", nullptr},
    {Adapter::Soci, Client::Fb4, "N16", "text", "1E+300", nullptr, "Could not parse decimal value"},
    {Adapter::Soci, Client::Fb4, "N16", "native", "900719925474.0995", "900719925474.0994", nullptr},
    {Adapter::Soci, Client::Fb4, "DF34", "text", "0.1", nullptr, "Unexpected string type"},
    {Adapter::Soci, Client::Fb4, "DF34", "native", "0.1", nullptr, "Incorrect data type for numeric conversion"},
    {Adapter::Soci, Client::Fb3, "N25", "text", "0.1", nullptr, "Data type unknown"},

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

// A write case's row id: its place in the table, so that no two share one.
int idOf(const WriteCase& c) { return static_cast<int>(&c - WriteCases) + 1; }

std::string runId(Adapter adapter, Client client, const std::string& column, const std::string& mode)
{
    return std::string(name(adapter)) + "-" + name(client) + "-" + column + "-" + mode;
}

struct AdapterRun {
    std::string label;  // the command line, for messages
    bool reading = false;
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
            directory_ = std::make_unique<testing_db::TemporaryDirectory>();
            path_ = server_->path + "/" + directory_->path().filename().string() + ".FDB";
            connection_ = std::make_unique<db::Connection>();
            testing_db::configure(*connection_, path_);
            testing_db::createEmptyDatabase(*connection_);
            created_ = true;
            connection_->executeImmediate(
                "CREATE TABLE CONFORMANCE_VALUES (ID INTEGER NOT NULL PRIMARY KEY, DF34 DECFLOAT(34), "
                "DF16 DECFLOAT(16), N25 NUMERIC(25,15), N16 NUMERIC(16,4))");
            connection_->executeImmediate(
                "CREATE TABLE CONFORMANCE_WRITES (RUN_ID VARCHAR(64) NOT NULL, ID INTEGER NOT NULL, "
                "DF34 DECFLOAT(34), DF16 DECFLOAT(16), N25 NUMERIC(25,15), N16 NUMERIC(16,4), "
                "PRIMARY KEY (RUN_ID, ID))");
            for (const Value& value : Values) {
                db::Transaction transaction(*connection_);
                db::Statement insert(*connection_, transaction,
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
            connection_->disconnect();
        } catch (const std::exception& error) {
            setUpError_ = error.what();
        }
    }

    static void TearDownTestSuite()
    {
        runs_.clear();
        if (created_) {
            try {
                connection_->dropDatabase();
            } catch (const std::exception& error) {
                ADD_FAILURE() << "dropping " << path_ << " on the test server: " << error.what();
            }
        }
        connection_.reset();
        directory_.reset();
        created_ = false;
    }

    void SetUp() override
    {
        if (!setUpError_.empty())
            FAIL() << "setting up the database: " << setUpError_;
    }

    static const AdapterRun& read(Adapter adapter, Client client, const std::string& column)
    {
        const std::string key = std::string(name(adapter)) + " " + name(client) + " read " + column;
        if (auto found = runs_.find(key); found != runs_.end())
            return found->second;
        AdapterRun run = start(adapter, client, {"read", QString::fromStdString(column)}, {});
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
        AdapterRun run = start(
            adapter, client,
            {"write", QString::fromStdString(column), QString::fromStdString(mode), QString::fromStdString(id)}, input);
        run.label = key;
        run.input = ids;
        return runs_.emplace(key, std::move(run)).first->second;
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
    static AdapterRun start(Adapter adapter, Client client, const QStringList& arguments, const QByteArray& input)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("FIREBIRD");
        const QString path = QString::fromStdString(path_);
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
        process.start(program(adapter), arguments);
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
    static inline std::string path_;
    static inline bool created_ = false;
    static inline std::string setUpError_;
    static inline std::map<std::string, AdapterRun> runs_;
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
        const bool fits = run.reading ? (k == std::set<QString>{"id", "type", "text"} && isText(line.value("type"))
                                         && line.value("text").isString())
                || (k == std::set<QString>{"id", "type", "null"} && isText(line.value("type"))
                    && line.value("null") == QJsonValue(true))
                                      : k == std::set<QString>{"id", "ok", "bound", "type"}
                && line.value("ok") == QJsonValue(true) && line.value("bound").isString() && isText(line.value("type"));
        if (!failed && !fits)
            faults.push_back("a line of neither form: " + text);
    }
    // every row or input line once, in order; a run that ended early may stop short
    const bool prefix = ids.size() <= expectedIds.size() && std::equal(ids.begin(), ids.end(), expectedIds.begin());
    if (!prefix || (!ended && ids.size() != expectedIds.size()))
        faults.push_back("the ids are not the rows or input lines, in order");
    return faults;
}

std::vector<int> idsIn(const std::string& column)
{
    std::vector<int> ids;
    for (const Value& value : Values)
        if (value.column == column)
            ids.push_back(value.id);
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
        check(read(c.adapter, c.client, c.column), c.client, idsIn(c.column));
    for (const WriteCase& c : WriteCases) {
        const AdapterRun& run = write(c.adapter, c.client, c.column, c.mode);
        check(run, c.client, run.input);
    }
}

TEST_F(CppAdaptersTest, EachLayerReadsTheValuesAsMeasured)
{
    for (const ReadCase& c : ReadCases) {
        const AdapterRun& run = read(c.adapter, c.client, c.column);
        SCOPED_TRACE(run.context());
        if (c.error) {
            EXPECT_NE(run.endingError().find(c.error), std::string::npos) << "expected the run to end with " << c.error;
            EXPECT_EQ(run.lines.size(), 2u) << "rows before the error";
            continue;
        }
        const QJsonObject* row = run.row(c.id);
        ASSERT_NE(row, nullptr) << "no line for row " << c.id;
        EXPECT_EQ(row->value("type").toString().toStdString(), c.type) << "row " << c.id;
        EXPECT_EQ(row->value("text").toString().toStdString(), c.text) << "row " << c.id;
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

}  // namespace
