/*
 * Builds the INVITEMS query's eleven persistent fields in order with their settings, and wires the
 * query to its connection and key generator. Float fields get precision 2 and a currency flag.
 * Decimal fields get a precision and a size.
 */
#include "db/invitems_fields.h"

#include "db/query.h"
#include "db/sequence.h"

namespace db {

namespace {
FloatField& floatField(Query& query, const char* name, bool currency)
{
    // Precision is fixed at 2 for every float field here; only the currency flag varies.
    auto& field = query.addField<FloatField>(name);
    field.setCurrency(currency);
    field.setPrecision(2);
    return field;
}

template <typename F> F& decimalField(Query& query, const char* name, int precision, int size)
{
    auto& field = query.addField<F>(name);
    field.setPrecision(precision);
    field.setSize(size);
    return field;
}
}  // namespace

InvItemsFields addInvItemsFields(Query& query)
{
    // Value-initialised, so every pointer starts as null before it is filled in.
    InvItemsFields fields{};
    fields.ITEMTEST1 = &floatField(query, "ITEMTEST1", true);
    fields.ITEMTEST2 = &floatField(query, "ITEMTEST2", true);
    fields.ITEMDECIMAL8 = &decimalField<FMTBCDField>(query, "ITEMDECIMAL8", 0, 12);
    fields.ITEMDECIMAL4 = &decimalField<BCDField>(query, "ITEMDECIMAL4", 16, 4);
    fields.ITEMNUMERIC8 = &decimalField<FMTBCDField>(query, "ITEMNUMERIC8", 0, 15);
    fields.ITEMNUMERIC4 = &decimalField<BCDField>(query, "ITEMNUMERIC4", 16, 4);
    fields.ITEMTEST3 = &floatField(query, "ITEMTEST3", false);
    fields.ITEMTEST4 = &floatField(query, "ITEMTEST4", false);
    fields.ITEMSNAME = &query.addField<StringField>("ITEMSNAME");
    fields.ITEMSNAME->setSize(10);
    fields.INVITEMSID = &query.addField<LargeintField>("INVITEMSID");
    fields.INVITEMSID->setRequired(true);
    fields.ITEMSCREATED = &query.addField<DateField>("ITEMSCREATED");
    return fields;
}

InvItemsFields setUpInvItemsQuery(Query& query, Sequence& sequence, Connection& connection)
{
    // The sequence is connected and named before the query is told to draw INVITEMSID from it, and
    // the fields are added last.
    sequence.setConnection(&connection);
    sequence.setSequenceName("GEN_INVITEMSID");
    query.setConnection(&connection);
    query.setSql(InvItemsSql);
    query.setSequence(&sequence);
    query.setSequenceField("INVITEMSID");
    return addInvItemsFields(query);
}

}  // namespace db
