/*
 * Maps each DataType to its name through a table that follows the enum's order, one entry per
 * enumerator.
 */
#include "db/field_type.h"

#include <array>

namespace db {

std::string_view fieldTypeName(DataType type)
{
    static constexpr std::array<std::string_view, DataTypeCount> names = {
        "Unknown",    "String",    "Smallint",  "Integer",    "Word",      "Boolean",     "Float",         "Currency",
        "BCD",        "Date",      "Time",      "DateTime",   "Bytes",     "VarBytes",    "AutoInc",       "Blob",
        "Memo",       "Graphic",   "FmtMemo",   "ParadoxOle", "DBaseOle",  "TypedBinary", "Cursor",        "FixedChar",
        "WideString", "Largeint",  "ADT",       "Array",      "Reference", "DataSet",     "OraBlob",       "OraClob",
        "Variant",    "Interface", "IDispatch", "Guid",       "TimeStamp", "FMTBcd",      "FixedWideChar", "WideMemo",
    };
    const auto index = static_cast<size_t>(type);
    // Any value past the table's end gets "Unknown" rather than being read out of bounds.
    return index < names.size() ? names[index] : names[0];
}

}  // namespace db
