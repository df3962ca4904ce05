/*
 * Checks that db::splitScript cuts a script into trimmed statements, at semicolons in Default mode
 * and at empty or blank lines in EmptyLine mode, with delimiters inside strings, quoted names,
 * q-strings and comments left alone. The default table and trigger pane texts from the fixture are
 * then checked line for line, joined with newlines and split in both modes. splitScriptPieces is
 * checked to give each statement's offset and length in the unchanged script, which lineAt turns
 * into a 1-based line. withScriptPositions is checked to move an engine error's line and column
 * from the statement into the whole script.
 */
#include "db/script_processor.h"
#include "db/script_splitter.h"

#include "engine_fixture.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using db::DelimiterType;
using Statements = std::vector<std::string>;

// One script, its delimiter mode and the statements expected in order; an empty vector means the
// script yields no statement at all.
struct SplitCase {
    const char* name;
    DelimiterType type;
    const char* script;
    Statements statements;
};

// Lets gtest print a failing case by its name instead of dumping the struct.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitScript : public ::testing::TestWithParam<SplitCase> { };

TEST_P(SplitScript, YieldsTheStatements)
{
    // Comparing whole vectors checks the count, the text and the order of the statements at once.
    EXPECT_EQ(db::splitScript(GetParam().script, GetParam().type), GetParam().statements);
}

// The last argument names each instance after its name field, so every name here must be unique
// and made only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitScript,
    ::testing::Values(
        SplitCase{"Empty", DelimiterType::Default, "", {}},
        SplitCase{"OnlyBlanks", DelimiterType::Default, "  \n\t\n", {}},
        SplitCase{"TwoStatementsTrimmed", DelimiterType::Default, " A 1 ;\n  B 2;  ", {"A 1", "B 2"}},
        SplitCase{"TrailingStatementWithoutDelimiter", DelimiterType::Default, "A;B", {"A", "B"}},
        SplitCase{"DelimiterInsideString", DelimiterType::Default, "INSERT 'a;b';X", {"INSERT 'a;b'", "X"}},
        SplitCase{"DoubledQuoteInsideString", DelimiterType::Default, "S 'it''s;';T", {"S 'it''s;'", "T"}},
        SplitCase{"DelimiterInsideQuotedName", DelimiterType::Default, "S \"a;b\";T", {"S \"a;b\"", "T"}},
        SplitCase{"QuoteInsideAlternativeString", DelimiterType::Default, "S Q'(it's;)';T", {"S Q'(it's;)'", "T"}},
        SplitCase{"AlternativeStringWithItsOwnCloser", DelimiterType::Default, "S q'!a';b!';T", {"S q'!a';b!'", "T"}},
        SplitCase{
            "QAtTheEndOfANameStartsNoAlternativeString", DelimiterType::Default, "S Xq'(a;';T", {"S Xq'(a;'", "T"}},
        // the engine's number ends before the q, which starts a string of the other form
        SplitCase{"AlternativeStringStraightAfterANumber", DelimiterType::Default, "S 1q'(;)';T", {"S 1q'(;)'", "T"}},
        // to the engine '{' is a letter: the q is inside a name
        SplitCase{
            "QAfterABraceStartsNoAlternativeString", DelimiterType::Default, "S {q'(a';b)';T", {"S {q'(a'", "b)';T"}},
        SplitCase{"DelimiterInsideBlockComment", DelimiterType::Default, "/* x; y */ A;B", {"/* x; y */ A", "B"}},
        SplitCase{"DelimiterInsideLineComment", DelimiterType::Default, "-- x;\nA;B", {"-- x;\nA", "B"}},
        SplitCase{"LineCommentEndsAtACarriageReturn", DelimiterType::Default, "-- x\rA;B", {"-- x\rA", "B"}},
        SplitCase{"ColonIsPlainText", DelimiterType::Default, "SELECT :A FROM X;", {"SELECT :A FROM X"}},
        SplitCase{"CommentOnlyTailIsNoStatement", DelimiterType::Default, "A;\n/* the end */\n", {"A"}},
        SplitCase{"EmptyLineEndsStatement", DelimiterType::EmptyLine, "A;\nB;\n\nC", {"A;\nB", "C"}},
        SplitCase{"BlankLineCountsAsEmpty", DelimiterType::EmptyLine, "A\n  \t\nB", {"A", "B"}},
        SplitCase{"NoEmptyLineIsOneStatement", DelimiterType::EmptyLine, "A;\nB;", {"A;\nB;"}},
        SplitCase{"CarriageReturnsAreBlank", DelimiterType::EmptyLine, "A;\r\n\r\nB", {"A", "B"}},
        SplitCase{"EmptyLineScriptEmpty", DelimiterType::EmptyLine, "\n\n\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultPanes, TextsAreKeptLineForLine)
{
    const auto table = testing_db::defaultTableScript();
    const auto trigger = testing_db::defaultTriggerScript();
    // ASSERT stops the test here, so the indexed reads below never run past the end of a shorter
    // vector.
    ASSERT_EQ(table.size(), 61u);
    ASSERT_EQ(trigger.size(), 10u);
    EXPECT_EQ(table[10], " /* mal einen Wert aus sich selbst weit hinter dem Komma    */ ");
    // The escaped bytes are compared byte for byte, so the pane text must keep them exactly as
    // written.
    EXPECT_EQ(table[8], " /* oder DECIMAL (\xC3\xA4quivalent) zu verwenden, wenn eine       */");
    EXPECT_EQ(table[33], "  ITEMNUMERIC8 NUMERIC(25,15), ");
    EXPECT_EQ(table[38], "  ITEMNUMERIC4 NUMERIC(16,4), ");
    EXPECT_EQ(table[50], ");                       ");
    // The two trailing empty lines count as lines of the pane and must not be trimmed away.
    EXPECT_EQ(table[59], "");
    EXPECT_EQ(table[60], "");
    EXPECT_EQ(trigger[8], "    THEN NEW.INVITEMSID = GEN_ID(GEN_INVITEMSID, 1);");
}

// Puts a newline between lines but none after the last, so {"A", "B"} gives "A\nB" and an empty
// vector gives an empty string.
std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? "\n" : "") + lines[i];
    return text;
}

TEST(DefaultPanes, TableScriptSplitsIntoThreeStatementsWithTheirComments)
{
    const auto statements = db::splitScript(joined(testing_db::defaultTableScript()), DelimiterType::Default);
    ASSERT_EQ(statements.size(), 3u);
    // The comment block in front of the first statement stays part of that statement rather than
    // being split off.
    EXPECT_TRUE(statements[0].starts_with("/* ****")) << "the comment lines travel with the statement";
    EXPECT_TRUE(statements[0].ends_with("PRIMARY KEY (INVITEMSID)\n)"));
    EXPECT_TRUE(statements[1].ends_with("CREATE GENERATOR GEN_INVITEMSID"));
    EXPECT_EQ(statements[2], "SET GENERATOR GEN_INVITEMSID TO 10000");
}

TEST(DefaultPanes, TriggerScriptIsOneStatementWithItsSemicolons)
{
    const auto trigger = testing_db::defaultTriggerScript();
    // In EmptyLine mode the trigger text has no empty line, so it stays one statement whose inner
    // semicolons are kept.
    const auto statements = db::splitScript(joined(trigger), DelimiterType::EmptyLine);
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_EQ(statements[0], joined(trigger));
}

TEST(DefaultPanes, EmptyLineInTriggerBodySplitsIt)
{
    auto trigger = testing_db::defaultTriggerScript();
    // An empty line inserted before index 8 falls inside the trigger body and cuts it into two
    // statements.
    trigger.insert(trigger.begin() + 8, "");
    EXPECT_EQ(db::splitScript(joined(trigger), DelimiterType::EmptyLine).size(), 2u);
}

}  // namespace

namespace {

TEST(SplitScriptPieces, TellWhereEachStatementStands)
{
    const std::string script = "  A 1 ;\n\n/* c */ B;\n  C 'x\ny'";
    const auto pieces = db::splitScriptPieces(script, DelimiterType::Default);
    ASSERT_EQ(pieces.size(), 3u);
    // The offset skips the two leading blanks and the length stops before " ;", so only "A 1" is
    // covered.
    EXPECT_EQ(script.substr(pieces[0].offset, pieces[0].length), "A 1");
    EXPECT_EQ(script.substr(pieces[2].offset, pieces[2].length), "C 'x\ny'");
    EXPECT_EQ(db::lineAt(script, pieces[0].offset), 1);
    EXPECT_EQ(db::lineAt(script, pieces[1].offset), 3);
    EXPECT_EQ(db::lineAt(script, pieces[2].offset), 4);
}

struct PositionCase {
    const char* name;
    std::string message;
    std::string expected;
};

void PrintTo(const PositionCase& c, std::ostream* out) { *out << c.name; }

class ScriptPositions : public ::testing::TestWithParam<PositionCase> { };

// A statement of two lines that starts in column 3 of line 14.
TEST_P(ScriptPositions, NameTheLineOfTheScript)
{
    EXPECT_EQ(db::withScriptPositions(GetParam().message, "SELECT 'a\nFROM", 14, 3), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptPositions,
                         ::testing::Values(PositionCase{"FirstLineShiftsTheColumn", "Token unknown - line 1, column 8",
                                                        "Token unknown - line 14, column 10"},
                                           PositionCase{"LaterLineKeepsTheColumn", "Token unknown - line 2, column 1",
                                                        "Token unknown - line 15, column 1"},
                                           PositionCase{
                                               "NonsenseBecomesTheFirstLine",
                                               "Unexpected end of command - line 239155408, column 32764",
                                               "Unexpected end of command - in the statement that begins on line 14"},
                                           PositionCase{"TooLongToRead", "x - line 99999999999999999999999, column 1",
                                                        "x - in the statement that begins on line 14"},
                                           PositionCase{"NoPosition", "table unknown", "table unknown"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
