#pragma once
// The persistent fields of the bench's query on INVITEMS, in field order,
// with their settings. The window, the tests and the benchmarks all build
// the query from here, so they show the table the same way.

#include "db/field.h"

namespace db {

class Connection;
class Query;
class Sequence;

struct InvItemsFields {
    FloatField* ITEMTEST1;
    FloatField* ITEMTEST2;
    FMTBCDField* ITEMDECIMAL8;
    BCDField* ITEMDECIMAL4;
    FMTBCDField* ITEMNUMERIC8;
    BCDField* ITEMNUMERIC4;
    FloatField* ITEMTEST3;
    FloatField* ITEMTEST4;
    StringField* ITEMSNAME;
    LargeintField* INVITEMSID;
    DateField* ITEMSCREATED;
};

inline constexpr const char* InvItemsSql = "SELECT * FROM INVITEMS";

// Adds the eleven fields to a query that has none yet.
InvItemsFields addInvItemsFields(Query& query);

// The query as the window has it: INVITEMS on `connection`, a new row's key
// drawn from the generator GEN_INVITEMSID through `sequence`, and the
// eleven fields.
InvItemsFields setUpInvItemsQuery(Query& query, Sequence& sequence, Connection& connection);

}  // namespace db
