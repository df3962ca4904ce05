// The engine as the judge of every value: edge-biased random numbers go
// through a field as the grid types them and, separately, into the same
// column as SQL literals. An exact column must store what the engine makes
// of the literal; a DECFLOAT column must read back the correctly rounded
// double of what the engine stores, and store what the engine makes of the
// double's own value. NUMBENCH_ORACLE_SEED=<n> repeats a run.

#include "engine_fixture.h"

#include "db/statement.h"

#include "numeric/field_text.h"
#include "roundtrip/edge_values.h"
#include "roundtrip/exact_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

using db::ColumnType;
using roundtrip::ExactNumber;

struct OracleColumn {
    const char* field;
    ColumnType type;
    int values;
};

void PrintTo(const OracleColumn& c, std::ostream* os) { *os << c.field << " " << c.type.name(); }

std::uint64_t oracleSeed()
{
    if (const char* given = std::getenv("NUMBENCH_ORACLE_SEED"))
        return std::strtoull(given, nullptr, 10);
    return std::random_device{}();
}

bool sameDouble(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// Beyond the declared digits once rounded half away from zero to the scale.
bool beyondDeclaredDigits(const std::string& text, const ColumnType& type)
{
    const auto value = ExactNumber::parse(text);
    const auto limit = ExactNumber::parse("1e" + std::to_string(type.precision() - type.scale()));
    const auto half = ExactNumber::parse("5e" + std::to_string(-type.scale() - 1));
    return value && !(value->magnitude() + *half - *limit).negative();
}

// The double's exact value in scientific notation. The engine reads at
// most 512 characters of a string: beyond 480 digits the rest only decides
// whether anything non-zero follows, which one last digit 1 keeps.
std::string exactText(double value)
{
    if (!std::isfinite(value) || value == 0)
        return numeric::shortestRoundTrip(value);
    const std::string plain = ExactNumber::ofDouble(value).plainText();
    std::string digits;
    int point = -1;
    for (char ch : plain) {
        if (ch == '.')
            point = static_cast<int>(digits.size());
        else if (ch >= '0' && ch <= '9')
            digits += ch;
    }
    if (point < 0)
        point = static_cast<int>(digits.size());
    const auto first = digits.find_first_not_of('0');
    const int exponent = point - static_cast<int>(first) - 1;
    digits = digits.substr(first);
    digits.erase(digits.find_last_not_of('0') + 1);
    if (digits.size() > 480) {
        const bool more = digits.find_first_not_of('0', 480) != std::string::npos;
        digits.resize(480);
        digits += more ? '1' : '0';
    }
    return std::string(value < 0 ? "-" : "") + digits.substr(0, 1) + (digits.size() > 1 ? "." : "") + digits.substr(1)
        + "E" + std::to_string(exponent);
}

// What a DECFLOAT(16) column is meant to hold for a double: the number the
// user typed or read (its shortest text) when that has at most 16 digits,
// else the double's exact value, rounded once by the engine.
std::string meantForDecFloat16(double value)
{
    const std::string shortest = numeric::shortestRoundTrip(value);
    std::string digits;
    for (char ch : shortest.substr(0, shortest.find_first_of("Ee")))
        if (ch >= '0' && ch <= '9')
            digits += ch;
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    digits.erase(digits.find_last_not_of('0') + 1);
    return digits.size() <= 16 ? shortest : exactText(value);
}

class EngineOracle : public testing_db::EngineTest, public ::testing::WithParamInterface<OracleColumn> {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        saved_ = numeric::defaultFormatSettings();
        numeric::defaultFormatSettings() = numeric::FormatSettings{};  // '.' and ',' as the values are written
    }
    void TearDown() override
    {
        literalTransaction_.reset();
        numeric::defaultFormatSettings() = saved_;
        EngineTest::TearDown();
    }

    // What the engine stores for a literal in the column: its text, or its
    // message when it refuses. The literals share one transaction: a commit
    // each would cost more than everything else together.
    struct Stored {
        std::string text, error;
    };
    Stored storeLiteral(const char* column, std::int64_t id, const std::string& literal)
    {
        if (!literalTransaction_) {
            connection.ensureConnected();
            literalTransaction_.emplace(connection);
        }
        const db::Transaction& transaction = *literalTransaction_;
        try {
            db::Statement insert(connection, transaction,
                                 "INSERT INTO INVITEMS (INVITEMSID, " + std::string(column) + ") VALUES ("
                                     + std::to_string(id) + ", " + literal + ")");
            insert.execute(transaction, nullptr);
        } catch (const std::exception& error) {
            return {{}, error.what()};
        }
        db::Statement select(connection, transaction,
                             std::string("SELECT CAST(") + column
                                 + " AS VARCHAR(64)) FROM INVITEMS WHERE INVITEMSID = " + std::to_string(id));
        std::vector<std::byte> row(select.output().size());
        select.execute(transaction, nullptr, row.data());
        return {db::ValueCodec::readString(select.output().columns().at(0), row.data()), {}};
    }

    // The engine's text of what the last post stored in the field's column.
    std::string postedText(const db::Field& field)
    {
        return query.codec().engineText(field.column(), query.currentBuffer());
    }

    std::optional<db::Transaction> literalTransaction_;

private:
    numeric::FormatSettings saved_;
};

TEST_P(EngineOracle, FieldsStoreWhatTheEngineMakesOfTheValue)
{
    const OracleColumn& c = GetParam();
    const std::uint64_t seed = oracleSeed();
    SCOPED_TRACE("seed " + std::to_string(seed) + ": repeat with NUMBENCH_ORACLE_SEED=" + std::to_string(seed));
    openQuery();
    db::Field& field = query.fieldByName(c.field);
    roundtrip::EdgeValues values(c.type, seed);
    std::int64_t id = 0;
    int failures = 0;
    const auto fail = [&](const roundtrip::EdgeValue& v, const std::string& what) {
        ADD_FAILURE() << c.field << " " << c.type.name() << ", " << roundtrip::edgeClassName(v.edge) << " value "
                      << v.text << ": " << what;
        return ++failures < 10;  // enough to see the pattern
    };

    for (int n = 0; n < c.values; ++n) {
        const roundtrip::EdgeValue v = values.next();
        // the grid's way: the field parses the text, the query posts the row
        std::optional<std::string> fieldError;
        query.append();
        fields.INVITEMSID->setAsInt64(++id);
        try {
            field.setText(v.text);
            query.post();
        } catch (const std::exception& error) {
            fieldError = error.what();
            query.cancel();
        }

        if (!c.type.isDecFloat()) {
            const Stored literal = storeLiteral(c.field, ++id, v.text);
            if (fieldError) {
                const bool told = std::strstr(fieldError->c_str(), "out of range") != nullptr;
                if ((!told || !beyondDeclaredDigits(v.text, c.type)) && literal.error.empty()
                    && !fail(v, "the field refused it (" + *fieldError + ") and the engine stored " + literal.text))
                    break;
                continue;
            }
            if (!literal.error.empty()) {
                if (!fail(v, "the field took it, the engine refuses the literal: " + literal.error))
                    break;
                continue;
            }
            const std::string stored = postedText(field);
            const std::string readBack = static_cast<db::DecimalField&>(field).asDecimal().toString();
            if ((stored != literal.text || readBack != literal.text)
                && !fail(v, "stored " + stored + ", read back " + readBack + "; the engine makes " + literal.text))
                break;
            continue;
        }

        const auto range = numeric::doubleRangeOf(v.text);
        if (fieldError) {
            if ((range == numeric::DoubleRange::Inside || !std::strstr(fieldError->c_str(), "the double's range"))
                && !fail(v, "refused: " + *fieldError))
                break;
            continue;
        }
        if (range != numeric::DoubleRange::Inside && !fail(v, "a double cannot hold it, yet the field took it"))
            break;
        const double typed = *numeric::parseFloatText(c.field, v.text);
        const double readBack = static_cast<db::FloatField&>(field).asDouble();
        const std::string stored = postedText(field);
        const double nearest = numeric::nearestDouble(stored).value_or(0);
        if (!sameDouble(readBack, nearest)
            && !fail(v,
                     "stored " + stored + " but read back " + numeric::shortestRoundTrip(readBack)
                         + ", not its nearest double " + numeric::shortestRoundTrip(nearest)))
            break;
        // what the engine makes of the typed text (DECFLOAT(34)) or of the
        // number the double stands for (DECFLOAT(16))
        const std::string source = c.type.precision() == 34 ? v.text : meantForDecFloat16(typed);
        const Stored literal = storeLiteral(c.field, ++id, "CAST('" + source + "' AS " + c.type.name() + ")");
        if (!literal.error.empty()) {
            if (!fail(v, "the engine refuses " + source + ": " + literal.error))
                break;
            continue;
        }
        const double expected = numeric::nearestDouble(literal.text).value_or(0);
        // the same number; DECFLOAT keeps how it was written (-3E+9 or -3000000000)
        if (c.type.precision() == 16 && ExactNumber::parse(stored) != ExactNumber::parse(literal.text)
            && !fail(v, "stored " + stored + "; the engine stores " + source + " as " + literal.text))
            break;
        if (!sameDouble(readBack, expected)
            && !fail(v,
                     "read back " + numeric::shortestRoundTrip(readBack) + "; the engine's " + literal.text
                         + " is nearest to " + numeric::shortestRoundTrip(expected)))
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(ColumnKinds, EngineOracle,
                         ::testing::Values(OracleColumn{"ITEMTEST1", ColumnType::decFloat(34), 750},
                                           OracleColumn{"ITEMTEST4", ColumnType::decFloat(16), 750},
                                           OracleColumn{"ITEMNUMERIC8", ColumnType::numeric(25, 15), 750},
                                           OracleColumn{"ITEMDECIMAL4", ColumnType::decimal(16, 4), 750}),
                         [](const auto& info) { return std::string(info.param.field); });

using DecFloat16 = testing_db::EngineTest;

TEST_F(DecFloat16, StoresTheTypedNumber)
{
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        // binary values just below or above the typed ones: rounded to 16
        // digits they would be stored as 8.199999999999999, 79.90000000000001,
        // -8.156058399999999 and 76521.20541114001
        {"8.2", "8.2"},
        {"79.9", "79.9"},
        {"-8.1560584", "-8.1560584"},
        {"76521.20541114", "76521.20541114"},
        {"0.1", "0.1"},
        {"1234567890.123456", "1234567890.123456"},
        // 17 digits do not fit: the double's exact value -4302.515708216903476...
        // rounded once, not its 17-digit text rounded again (...904)
        {"-4302.5157082169032", "-4302.515708216903"},
    };
    struct PlainSeparators {
        numeric::FormatSettings saved = numeric::defaultFormatSettings();
        PlainSeparators() { numeric::defaultFormatSettings() = numeric::FormatSettings{}; }
        ~PlainSeparators() { numeric::defaultFormatSettings() = saved; }
    } plain;
    openQuery();
    for (const auto& c : cases) {
        query.append();
        fields.ITEMTEST4->setText(c.typed);
        query.post();
        const std::int64_t id = fields.INVITEMSID->asInt64();
        EXPECT_EQ(
            scalar("SELECT CAST(ITEMTEST4 AS VARCHAR(64)) FROM INVITEMS WHERE INVITEMSID = " + std::to_string(id)),
            c.stored)
            << "typed " << c.typed;
    }
}

}  // namespace
