#pragma once
// The data types a field can have, with their names (one name per type, as
// Delphi and Lazarus users know them) for messages that name a field's type.

#include <string_view>

namespace db {

enum class DataType {
    Unknown,
    String,
    Smallint,
    Integer,
    Word,
    Boolean,
    Float,
    Currency,
    BCD,
    Date,
    Time,
    DateTime,
    Bytes,
    VarBytes,
    AutoInc,
    Blob,
    Memo,
    Graphic,
    FmtMemo,
    ParadoxOle,
    DBaseOle,
    TypedBinary,
    Cursor,
    FixedChar,
    WideString,
    Largeint,
    ADT,
    Array,
    Reference,
    DataSet,
    OraBlob,
    OraClob,
    Variant,
    Interface,
    IDispatch,
    Guid,
    TimeStamp,
    FMTBcd,
    FixedWideChar,
    WideMemo,
};

inline constexpr int DataTypeCount = static_cast<int>(DataType::WideMemo) + 1;

// FieldTypeNames: "Float" for DataType::Float, "FMTBcd" for DataType::FMTBcd...
std::string_view fieldTypeName(DataType type);

}  // namespace db
