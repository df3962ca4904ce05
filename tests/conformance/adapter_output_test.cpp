// What an adapter prints (drivers/README.md), read back: what the program
// held follows "as", and a line the protocol has no word for ends the
// reading as the adapter's failure, quoted.

#include "conformance/adapter_output.h"

#include <gtest/gtest.h>

namespace {

using namespace conformance;
using As = Reading::HandedAs;

const std::string Header = "{\"layer\": \"fake\", \"version\": \"1\"}\n";

TEST(AdapterOutput, AsSaysWhatTheProgramHeld)
{
    struct Case {
        const char* line;
        Reading::Kind kind;
        As as;
        const char* text;
    };
    const Case cases[] = {
        {R"({"id": 1, "type": "double", "as": "double", "text": "-0"})", Reading::Kind::Value, As::Double, "-0"},
        {R"({"id": 1, "type": "Decimal", "as": "decimal", "text": "1.50"})", Reading::Kind::Value, As::Decimal, "1.50"},
        {R"({"id": 1, "type": "bigint", "as": "scaled-integer", "text": "0.0001"})", Reading::Kind::Value,
         As::ScaledInteger, "0.0001"},
        {R"({"id": 1, "type": "string", "as": "text", "text": "-0E+3"})", Reading::Kind::Value, As::Text, "-0E+3"},
        // an adapter that does not say
        {R"({"id": 1, "type": "string", "text": "1.5"})", Reading::Kind::Value, As::Unknown, "1.5"},
        {R"({"id": 1, "type": "string", "null": true})", Reading::Kind::Null, As::Unknown, ""},
        {R"({"id": 1, "error": "arithmetic exception"})", Reading::Kind::Error, As::Unknown, "arithmetic exception"},
        // a write's line says what was bound
        {R"({"id": 1, "ok": true, "bound": "0.1", "type": "double", "as": "double"})", Reading::Kind::Value, As::Double,
         "0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const AdapterOutput output = parseAdapterOutput(Header + c.line + "\n");
        EXPECT_EQ(output.fatalError, "");
        ASSERT_EQ(output.rows.count(1), 1u);
        const Reading& reading = output.rows.at(1);
        EXPECT_EQ(reading.kind, c.kind);
        EXPECT_EQ(reading.as, c.as);
        EXPECT_EQ(reading.text, c.text);
    }
}

TEST(AdapterOutput, AnUnknownAsIsTheAdaptersFailureQuotingTheLine)
{
    for (const char* line : {R"({"id": 2, "type": "double", "as": "float", "text": "0.1"})",
                             R"({"id": 2, "type": "double", "as": "Double", "text": "0.1"})",
                             R"({"id": 2, "type": "double", "as": 1, "text": "0.1"})"}) {
        SCOPED_TRACE(line);
        const AdapterOutput output
            = parseAdapterOutput(Header + R"({"id": 1, "type": "double", "as": "double", "text": "1"})" + "\n" + line
                                 + "\n" + R"({"id": 3, "type": "double", "as": "double", "text": "3"})" + "\n");
        EXPECT_NE(output.fatalError.find(line), std::string::npos) << output.fatalError;
        // what came before it stands; nothing after it is read
        EXPECT_EQ(output.rows.count(1), 1u);
        EXPECT_EQ(output.rows.count(2), 0u);
        EXPECT_EQ(output.rows.count(3), 0u);
    }
}

}  // namespace
