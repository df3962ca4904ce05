#pragma once
// The persistent fields of the bench's query on INVITEMS, in field order,
// with their settings. The window, the tests and the benchmarks all build
// the query from here, so they show the table the same way.

#include "db/field.h"

namespace db {

class Query;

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

}  // namespace db
