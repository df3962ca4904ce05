// Which statements reach outside their database: every statement that
// makes or names a file or loads outside code, wherever its path points
// (outside the scratch directory or into it), and none for the same words
// in comments, quoted text or quoted names.

#include "db/outside_statements.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// One parameter of the suite: name labels the instance and its printout, statement goes whole to
// outsideReach, and refusedAs is the statement name expected back.
struct ReachCase {
    const char* name;
    const char* statement;
    const char* refusedAs;  // the statement the reach names; nullptr: it stays inside
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print a failing
// parameter, so a failure names the case instead of dumping the struct's bytes.
void PrintTo(const ReachCase& c, std::ostream* os) { *os << c.name; }

// Holds no state of its own: every case comes from the Refused and Allowed instantiations.
class OutsideReach : public ::testing::TestWithParam<ReachCase> { };

TEST_P(OutsideReach, IsFoundByTheStatementsCodeAlone)
{
    // outsideReach gets only the statement's text, with no directory or connection, so every
    // verdict rests on the code words themselves.
    const auto reach = db::outsideReach(GetParam().statement);
    if (!GetParam().refusedAs) {
        // The message after << is built only when the check fails, which is when reach holds a
        // value, so it shows which statement was found.
        EXPECT_FALSE(reach) << reach->statement;
        return;
    }
    // ASSERT stops the test here when nothing is found, so the checks below only read a reach that
    // exists.
    ASSERT_TRUE(reach);
    // The expected name is canonical, not the statement's own spelling: "alter schema add file
    // 'y.fdb' starts 300" comes back as "ALTER DATABASE ADD FILE".
    EXPECT_EQ(reach->statement, GetParam().refusedAs);
    // A refusal must also list at least one reach, not only name the statement.
    EXPECT_FALSE(reach->reaches.empty());
}

// Refused cases map many spellings onto one name: SCHEMA for DATABASE, any letter case, comments
// between words, other ALTER DATABASE clauses before the one that reaches out, RECREATE, and
// EXTERNAL without FILE for external tables. DECRYPT falls under ENCRYPT, and CREATE or DROP
// SCHEMA under the database forms. UDR routines are caught by EXTERNAL ... ENGINE even inside a
// package body or with only ENGINE given, and dynamic SQL is caught by EXECUTE STATEMENT whatever
// its text holds. The last argument names each test instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Refused, OutsideReach,
    ::testing::Values(
        ReachCase{"ShadowOutside", "CREATE SHADOW 1 '/home/someone/shadow.fdb'", "CREATE SHADOW"},
        ReachCase{"ShadowInside", "create shadow 2 manual conditional '/tmp/numbench-report-Ab12Cd/s.fdb'",
                  "CREATE SHADOW"},
        ReachCase{"ShadowRelative", "CREATE SHADOW 3 'shadow.fdb' FILE 'shadow2.fdb' STARTING AT 1000",
                  "CREATE SHADOW"},
        ReachCase{"SecondaryFileOutside", "ALTER DATABASE ADD FILE '/home/someone/second.fdb' STARTING AT 10000",
                  "ALTER DATABASE ADD FILE"},
        ReachCase{"SecondaryFileInside", "Alter Database Add File '/tmp/numbench-report-Ab12Cd/second.fdb'",
                  "ALTER DATABASE ADD FILE"},
        ReachCase{"SecondaryFileAfterAnotherClause",
                  "ALTER DATABASE SET DEFAULT CHARACTER SET UTF8 ADD FILE '../second.fdb'", "ALTER DATABASE ADD FILE"},
        ReachCase{"DifferenceFileOutside", "ALTER DATABASE ADD DIFFERENCE FILE '/home/someone/d.delta'",
                  "ALTER DATABASE ADD DIFFERENCE FILE"},
        ReachCase{"DifferenceFileInside", "ALTER DATABASE ADD DIFFERENCE FILE '/tmp/numbench-report-Ab12Cd/d.delta'",
                  "ALTER DATABASE ADD DIFFERENCE FILE"},
        ReachCase{"ExternalTableOutside", "CREATE TABLE EXT EXTERNAL FILE '/home/someone/ext.dat' (A CHAR(8))",
                  "CREATE TABLE ... EXTERNAL FILE"},
        ReachCase{"ExternalTableInsideWithoutFileKeyword",
                  "RECREATE TABLE \"Ext\" EXTERNAL '/tmp/numbench-report-Ab12Cd/ext.dat' (A CHAR(8))",
                  "CREATE TABLE ... EXTERNAL FILE"},
        ReachCase{"UdfDeclared",
                  "DECLARE EXTERNAL FUNCTION TWICE INTEGER RETURNS INTEGER BY VALUE ENTRY_POINT 'twice' "
                  "MODULE_NAME '/home/someone/libtwice'",
                  "DECLARE EXTERNAL FUNCTION"},
        ReachCase{"UdfModuleInside",
                  "DECLARE EXTERNAL FUNCTION TWICE INTEGER RETURNS INTEGER ENTRY_POINT 'twice' "
                  "MODULE_NAME '/tmp/numbench-report-Ab12Cd/libtwice'",
                  "DECLARE EXTERNAL FUNCTION"},
        ReachCase{"UdfModuleChanged", "ALTER EXTERNAL FUNCTION TWICE MODULE_NAME 'elsewhere'",
                  "ALTER EXTERNAL FUNCTION"},
        ReachCase{"BlobFilter",
                  "DECLARE FILTER DESC_FILTER INPUT_TYPE 1 OUTPUT_TYPE -4 ENTRY_POINT 'desc' MODULE_NAME 'filters'",
                  "DECLARE FILTER"},
        ReachCase{"UdrFunctionOutsideThePluginDirectory",
                  "CREATE OR ALTER FUNCTION TWICE (A INTEGER) RETURNS INTEGER "
                  "EXTERNAL NAME '../../../home/someone/libtwice!twice' ENGINE UDR",
                  "EXTERNAL ... ENGINE"},
        ReachCase{"UdrProcedureInAPackageBody",
                  "CREATE PACKAGE BODY P AS\nBEGIN\n  PROCEDURE X EXTERNAL NAME 'm!x' ENGINE UDR;\nEND",
                  "EXTERNAL ... ENGINE"},
        ReachCase{"UdrTriggerByEngineAlone", "CREATE TRIGGER T BEFORE INSERT ON INVITEMS EXTERNAL ENGINE SOME_ENGINE",
                  "EXTERNAL ... ENGINE"},
        ReachCase{"AnotherDatabaseCreated", "CREATE DATABASE '/home/someone/other.fdb' PAGE_SIZE 8192",
                  "CREATE DATABASE"},
        ReachCase{"AnotherDatabaseConnected", "CONNECT '/tmp/numbench-report-Ab12Cd/other.fdb'", "CONNECT"},
        ReachCase{"DynamicSqlInABlock",
                  "EXECUTE BLOCK AS\nBEGIN\n  EXECUTE STATEMENT 'CREATE SHADOW 1 ''/home/someone/s.fdb''';\nEND",
                  "EXECUTE STATEMENT"},
        ReachCase{"DynamicSqlOnAnotherDatabase",
                  "CREATE TRIGGER T FOR INVITEMS BEFORE INSERT AS\nBEGIN\n  EXECUTE STATEMENT 'SELECT 1 FROM "
                  "RDB$DATABASE' ON EXTERNAL '/home/someone/other.fdb';\nEND",
                  "EXECUTE STATEMENT"},
        // a quote inside q'{...}' does not end it: read as a plain string,
        // it would swallow the rest of the block
        ReachCase{"DynamicSqlAfterAQuoteInAnAlternativeString",
                  "EXECUTE BLOCK AS\nDECLARE S VARCHAR(40) = q'{it's}';\nBEGIN\n  EXECUTE STATEMENT S;\nEND",
                  "EXECUTE STATEMENT"},
        ReachCase{"SecurityDatabaseUser", "CREATE USER BENCHER PASSWORD 'x'", "USER"},
        ReachCase{"SecurityDatabaseUserAltered", "CREATE OR ALTER USER BENCHER PASSWORD 'x'", "USER"},
        ReachCase{"SecurityDatabaseCurrentUser", "ALTER CURRENT USER SET PASSWORD 'x'", "USER"},
        ReachCase{"SecurityDatabaseMapping", "CREATE GLOBAL MAPPING M USING ANY PLUGIN FROM ANY USER TO USER BENCHER",
                  "GLOBAL MAPPING"},
        // the engine reads SCHEMA as DATABASE, in any case and with
        // comments between the words
        ReachCase{"DifferenceFileOfTheSchema", "ALTER SCHEMA ADD DIFFERENCE FILE '/home/someone/victim.txt'",
                  "ALTER DATABASE ADD DIFFERENCE FILE"},
        ReachCase{"SecondaryFileOfTheSchema", "ALTER SCHEMA ADD FILE '/home/someone/y.fdb' STARTING AT PAGE 300",
                  "ALTER DATABASE ADD FILE"},
        ReachCase{"SecondaryFileStartsSynonym", "alter schema add file 'y.fdb' starts 300", "ALTER DATABASE ADD FILE"},
        ReachCase{"SchemaInMixedCase", "aLtEr ScHeMa AdD dIfFeReNcE fIlE 'd.delta'",
                  "ALTER DATABASE ADD DIFFERENCE FILE"},
        ReachCase{"CommentsBetweenTheWords",
                  "ALTER/* one */SCHEMA -- two\n ADD/**/DIFFERENCE\t\r\nFILE '/home/someone/d.delta'",
                  "ALTER DATABASE ADD DIFFERENCE FILE"},
        ReachCase{"BackupBegun", "ALTER DATABASE BEGIN BACKUP", "ALTER DATABASE BEGIN BACKUP"},
        ReachCase{"BackupBegunOfTheSchema", "Alter Schema Begin Backup", "ALTER DATABASE BEGIN BACKUP"},
        ReachCase{"BackupEnded", "ALTER SCHEMA END BACKUP", "ALTER DATABASE END BACKUP"},
        ReachCase{"BackupBegunAfterAnotherClause", "ALTER DATABASE SET LINGER TO 0 BEGIN BACKUP",
                  "ALTER DATABASE BEGIN BACKUP"},
        ReachCase{"EncryptedWithAPluginByPath", "ALTER SCHEMA ENCRYPT WITH \"../../../home/someone/crypt\"",
                  "ALTER DATABASE ENCRYPT"},
        ReachCase{"Decrypted", "ALTER DATABASE DECRYPT", "ALTER DATABASE ENCRYPT"},
        ReachCase{"AnotherDatabaseCreatedAsASchema", "CREATE SCHEMA '/home/someone/other.fdb'", "CREATE DATABASE"},
        ReachCase{"DatabaseDropped", "DROP DATABASE", "DROP DATABASE"},
        ReachCase{"SchemaDropped", "drop schema", "DROP DATABASE"},
        ReachCase{"ShadowWithCommentsBetween", "create/*x*/shadow--y\n1 'shadow.fdb'", "CREATE SHADOW"},
        // the engine ends a line comment at a carriage return: what follows runs
        ReachCase{"AfterALineCommentEndedByACarriageReturn", "-- harmless\rALTER SCHEMA BEGIN BACKUP",
                  "ALTER DATABASE BEGIN BACKUP"},
        ReachCase{"ExternalTableAfterACarriageReturnInAComment",
                  "CREATE TABLE T -- x\rEXTERNAL FILE '/home/someone/ext.dat' (A CHAR(8))",
                  "CREATE TABLE ... EXTERNAL FILE"},
        // the engine's number ends at the q, which starts a string of the
        // other form: read as a plain string, its quote would hide the rest
        ReachCase{"DynamicSqlAfterANumberWrittenAgainstAnAlternativeString",
                  "EXECUTE BLOCK AS\nDECLARE S VARCHAR(40) = 1q'{'}';\nBEGIN\n  EXECUTE STATEMENT 'x';\nEND",
                  "EXECUTE STATEMENT"},
        ReachCase{"AfterALeadingComment", "/* the bench's copy */\n-- kept apart\nCREATE SHADOW 1 'shadow.fdb'",
                  "CREATE SHADOW"}),
    [](const auto& info) { return std::string(info.param.name); });

// Allowed cases hold the same words where they do not run: inside comments, plain or q'{...}'
// strings, quoted names and longer names such as SCHEMA_FILES. The rest touch only this database:
// dropping a difference file or shadow, setting the character set or linger, a mapping without
// GLOBAL, triggers on CONNECT or CREATE USER, and blocks or procedures without EXECUTE STATEMENT.
// Two contrast with the refused list: SET LINGER alone passes but is refused when BEGIN BACKUP
// follows it, and a line comment ended by a line feed hides its statement where a carriage return
// does not.
INSTANTIATE_TEST_SUITE_P(
    Allowed, OutsideReach,
    ::testing::Values(
        ReachCase{"PlainTable", "CREATE TABLE INVITEMS (INVITEMSID INTEGER NOT NULL, N NUMERIC(16,4))", nullptr},
        ReachCase{"StatementInABlockComment", "/* CREATE SHADOW 1 '/home/someone/s.fdb'; */ CREATE GENERATOR G",
                  nullptr},
        ReachCase{"StatementInALineComment",
                  "-- ALTER DATABASE ADD FILE '/home/someone/second.fdb'\nCREATE GENERATOR G", nullptr},
        ReachCase{"WordsInAString",
                  "COMMENT ON TABLE INVITEMS IS 'no EXTERNAL NAME, no EXECUTE STATEMENT, no CREATE SHADOW'", nullptr},
        ReachCase{"ExternalFileInAColumnDefault", "CREATE TABLE T (S VARCHAR(40) DEFAULT 'EXTERNAL FILE ''x''')",
                  nullptr},
        ReachCase{"ExternalFileInAnAlternativeString", "CREATE TABLE T (S VARCHAR(40) DEFAULT q'{EXTERNAL FILE 'x'}')",
                  nullptr},
        ReachCase{"ExternalAsAQuotedName", "CREATE TABLE \"EXTERNAL\" (\"FILE\" INTEGER)", nullptr},
        ReachCase{"DifferenceFileDropped", "ALTER DATABASE DROP DIFFERENCE FILE", nullptr},
        ReachCase{"DatabaseCharacterSet", "ALTER DATABASE SET DEFAULT CHARACTER SET UTF8", nullptr},
        ReachCase{"ShadowDropped", "DROP SHADOW 1", nullptr},
        ReachCase{"TriggerOnConnect", "CREATE TRIGGER T ON CONNECT AS BEGIN END", nullptr},
        ReachCase{"TriggerOnCreateUser", "CREATE TRIGGER T BEFORE CREATE USER AS BEGIN END", nullptr},
        ReachCase{"MappingOfThisDatabase", "CREATE MAPPING M USING ANY PLUGIN FROM ANY USER TO USER BENCHER", nullptr},
        ReachCase{"BlockWithoutDynamicSql", "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN I = 1; END", nullptr},
        ReachCase{"ProcedureRun", "EXECUTE PROCEDURE FILL_ROWS", nullptr},
        ReachCase{"SchemaCharacterSet", "ALTER SCHEMA SET DEFAULT CHARACTER SET UTF8", nullptr},
        ReachCase{"SchemaLinger", "alter schema set linger to 30", nullptr},
        ReachCase{"SchemaCommented", "COMMENT ON SCHEMA IS 'ADD DIFFERENCE FILE ''x''; BEGIN BACKUP'", nullptr},
        ReachCase{"SchemaInANameIsNoKeyword", "CREATE TABLE SCHEMA_FILES (\"SCHEMA\" INTEGER, BACKUP_FILE INTEGER)",
                  nullptr},
        ReachCase{"BackupInALineCommentEndedByALineFeed", "-- ALTER SCHEMA BEGIN BACKUP\nCREATE GENERATOR G", nullptr},
        ReachCase{"CommentOnly", "/* CREATE SHADOW 1 'x' */", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Refused statements are named by the line their code starts on, comments
// before them not counted, in both ways of splitting a script.
TEST(OutsideStatements, StandOnTheLineTheirCodeStartsOn)
{
    // The shadow's code starts on the script's third line, after a commented copy on the second;
    // the file is added on the seventh, after an empty line and a line comment.
    const std::string script = "CREATE TABLE A (X INTEGER);\n"
                               "/* CREATE SHADOW 1 'a.fdb'; */\n"
                               "CREATE SHADOW 1\n"
                               "  '/home/someone/s.fdb';\n"
                               "\n"
                               "-- the second file\n"
                               "  ALTER DATABASE ADD FILE '/home/someone/2.fdb';  \n"
                               "INSERT INTO A VALUES (1)";
    // Only the shadow and the secondary file are found; the table, the commented shadow and the
    // final INSERT are not.
    const auto found = db::outsideStatements(script, db::DelimiterType::Default);
    // ASSERT ends the test on a wrong count, so found[1] is read only when it exists.
    ASSERT_EQ(found.size(), 2u);
    // The reported line is where the code begins, not the line of the commented copy or the end of
    // the previous statement.
    EXPECT_EQ(found[0].line, 3);
    // text holds only the first line of the statement's code, so the path on the following line is
    // not part of it.
    EXPECT_EQ(found[0].text, "CREATE SHADOW 1");
    EXPECT_EQ(found[0].reach.statement, "CREATE SHADOW");
    EXPECT_EQ(found[1].line, 7);
    // The leading spaces, the semicolon and the spaces after it are all left out of text.
    EXPECT_EQ(found[1].text, "ALTER DATABASE ADD FILE '/home/someone/2.fdb'");

    // Split at empty lines, the table and the shadow are one piece, which
    // the engine refuses to parse; the file is added by the next piece.
    const auto byEmptyLines = db::outsideStatements(script, db::DelimiterType::EmptyLine);
    ASSERT_EQ(byEmptyLines.size(), 1u);
    // In this split too, the comment line above the ALTER does not count, so its line stays the
    // seventh.
    EXPECT_EQ(byEmptyLines[0].line, 7);
    EXPECT_EQ(byEmptyLines[0].reach.statement, "ALTER DATABASE ADD FILE");
}

}  // namespace
