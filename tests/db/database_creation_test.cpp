#include "engine_fixture.h"

#include "db/connection_settings.h"

#include <gtest/gtest.h>

namespace {

using testing_db::EngineTest;

TEST_F(EngineTest, DefaultScriptsBuildTableGeneratorAndTrigger)
{
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'INVITEMS'"), "11");
    EXPECT_EQ(scalar("SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS RC"
                     " JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME"
                     " WHERE RC.RDB$RELATION_NAME = 'INVITEMS' AND RC.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
              "INVITEMSID");
    EXPECT_EQ(scalar("SELECT GEN_ID(GEN_INVITEMSID, 0) FROM RDB$DATABASE"), "10000");
    EXPECT_EQ(scalar("SELECT RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME = 'TRIGINVITEMSID'"),
              "0");
    EXPECT_EQ(scalar("SELECT MON$PAGE_SIZE FROM MON$DATABASE"), "8192");
    EXPECT_EQ(scalar("SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE"), "UTF8");
}

TEST_F(EngineTest, ColumnsComeInScriptOrderAsTheirFieldKinds)
{
    db::Query plain;
    plain.setConnection(&connection);
    plain.setSql("SELECT * FROM INVITEMS");
    plain.open();
    const std::vector<std::pair<std::string, db::DataType>> expected = {
        {"ITEMTEST1", db::DataType::Float},    {"ITEMTEST2", db::DataType::Float},
        {"ITEMTEST3", db::DataType::Float},    {"ITEMTEST4", db::DataType::Float},
        {"ITEMDECIMAL8", db::DataType::FMTBcd}, {"ITEMNUMERIC8", db::DataType::FMTBcd},
        {"ITEMDECIMAL4", db::DataType::BCD},   {"ITEMNUMERIC4", db::DataType::BCD},
        {"INVITEMSID", db::DataType::Largeint}, {"ITEMSCREATED", db::DataType::Date},
        {"ITEMSNAME", db::DataType::String}};
    ASSERT_EQ(plain.fieldCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < plain.fieldCount(); ++i) {
        EXPECT_EQ(plain.field(i).fieldName(), expected[i].first);
        EXPECT_EQ(plain.field(i).dataType(), expected[i].second) << expected[i].first;
    }
}

TEST_F(EngineTest, CreateLineMakesTheFileAtTheConnectionsPathNotTheStatementsName)
{
    // the working directory is elsewhere; only the full path counts
    const auto other = directory.path() / "elsewhere" / "OTHER.FDB";
    std::filesystem::create_directories(other.parent_path());
    db::Connection second;
    testing_db::configure(second, other.string());
    testing_db::createEmptyDatabase(second);
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "TESTOFNUMBERS.FDB"));
    EXPECT_TRUE(second.properties().lines() == std::vector<std::string>{"codepage=UTF8"});
}

TEST_F(EngineTest, DisconnectClosesTheQuery)
{
    openQuery();
    ASSERT_TRUE(query.active());
    connection.disconnect();
    EXPECT_FALSE(query.active());
    EXPECT_FALSE(connection.connected());
    openQuery();  // reconnects on its own
    EXPECT_TRUE(connection.connected());
}

}  // namespace
