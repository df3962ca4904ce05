// The engine as the judge of every value: edge-biased random numbers go
// through a field as the grid types them and, separately, into the same
// column as SQL literals. An exact column must store what the engine makes
// of the literal; a DECFLOAT column must read back the correctly rounded
// double of what the engine stores, and store what the engine makes of the
// double's own value. NUMBENCH_ORACLE_SEED=<n> repeats a run.

#include "engine_fixture.h"

#include "numeric/field_text.h"
#include "roundtrip/edge_values.h"
#include "roundtrip/exact_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

using roundtrip::ColumnType;
using roundtrip::ExactNumber;

struct OracleColumn {
    const char* field;
    ColumnType type;
    int values;
};

void PrintTo(const OracleColumn& c, std::ostream* os) { *os << c.field << " " << c.type.sqlName(); }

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
    const auto limit = ExactNumber::parse("1e" + std::to_string(type.precision - type.scale));
    const auto half = ExactNumber::parse("5e" + std::to_string(-type.scale - 1));
    return value && !(value->magnitude() + *half - *limit).negative();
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
        numeric::defaultFormatSettings() = saved_;
        EngineTest::TearDown();
    }

    // The engine's text of the column in one row; nullopt when the row is not there.
    std::string storedText(const char* column, std::int64_t id)
    {
        return scalar(std::string("SELECT CAST(") + column + " AS VARCHAR(64)) FROM INVITEMS WHERE INVITEMSID = "
                      + std::to_string(id));
    }

    // Inserts a row holding `sql` in the column; the error's text when the engine refuses it.
    std::optional<std::string> insertLiteral(const char* column, std::int64_t id, const std::string& sql)
    {
        try {
            exec("INSERT INTO INVITEMS (INVITEMSID, " + std::string(column) + ") VALUES (" + std::to_string(id)
                 + ", " + sql + ")");
            return std::nullopt;
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
    }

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
        ADD_FAILURE() << c.field << " " << c.type.sqlName() << ", " << roundtrip::edgeClassName(v.edge) << " value "
                      << v.text << ": " << what;
        return ++failures < 10;  // enough to see the pattern
    };

    for (int n = 0; n < c.values; ++n) {
        const roundtrip::EdgeValue v = values.next();
        // the grid's way: the field parses the text, the query posts the row
        const std::int64_t fieldRow = ++id;
        std::optional<std::string> fieldError;
        query.append();
        fields.INVITEMSID->setAsInt64(fieldRow);
        try {
            field.setText(v.text);
            query.post();
        } catch (const std::exception& error) {
            fieldError = error.what();
            query.cancel();
        }

        if (!c.type.isDecFloat()) {
            const std::int64_t literalRow = ++id;
            const auto literalError = insertLiteral(c.field, literalRow, v.text);
            if (fieldError) {
                const bool told = std::strstr(fieldError->c_str(), "out of range") != nullptr;
                if ((!told || !beyondDeclaredDigits(v.text, c.type)) && !literalError
                    && !fail(v, "the field refused it (" + *fieldError + ") and the engine stored "
                                    + storedText(c.field, literalRow)))
                    break;
                continue;
            }
            if (literalError) {
                if (!fail(v, "the field took it, the engine refuses the literal: " + *literalError))
                    break;
                continue;
            }
            const std::string expected = storedText(c.field, literalRow);
            const std::string stored = storedText(c.field, fieldRow);
            const std::string readBack = static_cast<db::DecimalField&>(field).asDecimal().toString();
            if ((stored != expected || readBack != expected)
                && !fail(v, "stored " + stored + ", read back " + readBack + "; the engine makes " + expected))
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
        const std::string stored = storedText(c.field, fieldRow);
        const double nearest = numeric::nearestDouble(stored).value_or(0);
        if (!sameDouble(readBack, nearest)
            && !fail(v, "stored " + stored + " but read back " + numeric::shortestRoundTrip(readBack)
                            + ", not its nearest double " + numeric::shortestRoundTrip(nearest)))
            break;
        // what the engine makes of the typed text (DECFLOAT(34)) or of the
        // double's exact value (DECFLOAT(16), which cannot keep 17 digits)
        const std::string exact = std::isfinite(typed) && typed != 0
                                      ? ExactNumber::ofDouble(typed).plainText()
                                      : numeric::shortestRoundTrip(typed);
        const std::string source = c.type.precision == 34 ? v.text : exact;
        const std::int64_t literalRow = ++id;
        if (const auto error = insertLiteral(c.field, literalRow, "CAST('" + source + "' AS " + c.type.sqlName() + ")")) {
            if (!fail(v, "the engine refuses " + source + ": " + *error))
                break;
            continue;
        }
        const std::string expected = storedText(c.field, literalRow);
        const double expectedDouble = numeric::nearestDouble(expected).value_or(0);
        if (c.type.precision == 16 && stored != expected
            && !fail(v, "stored " + stored + "; the engine stores the double's value " + exact + " as " + expected))
            break;
        if (!sameDouble(readBack, expectedDouble)
            && !fail(v, "read back " + numeric::shortestRoundTrip(readBack) + "; the engine's " + expected
                            + " is nearest to " + numeric::shortestRoundTrip(expectedDouble)))
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    ColumnKinds, EngineOracle,
    ::testing::Values(OracleColumn{"ITEMTEST1", ColumnType::decFloat(34), 750},
                      OracleColumn{"ITEMTEST4", ColumnType::decFloat(16), 750},
                      OracleColumn{"ITEMNUMERIC8", ColumnType::exact(25, 15), 750},
                      OracleColumn{"ITEMDECIMAL4", ColumnType::exact(16, 4), 750}),
    [](const auto& info) { return std::string(info.param.field); });

}  // namespace
