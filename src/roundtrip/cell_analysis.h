#pragma once
// One cell's round trip: the value as the engine stores it, as the field
// holds it, and as the masks show it, with a verdict for every step. The
// window's inspector and the report both build their rows from here.

#include "db/query.h"
#include "numeric/field_kind.h"
#include "roundtrip/verdict.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace db {
class Statement;
}

namespace roundtrip {

// Reads the engine's own text of some columns of one row, found by the
// primary key of the query's table that its current row holds, with a
// statement of its own: what the engine stores, not what the query's buffer holds. The
// statement is prepared once; every read runs in a transaction of its own.
class StoredValues {
public:
    StoredValues(const db::Query& query, std::vector<std::string> columns);
    ~StoredValues();
    StoredValues(const StoredValues&) = delete;
    StoredValues& operator=(const StoredValues&) = delete;

    // One text per column, empty for NULL; nullopt while the current row
    // has no key yet (a new row before its post).
    std::optional<std::vector<std::string>> readCurrent();

private:
    const db::Query& query_;
    db::Connection& connection_;
    std::vector<int> keyIndexes_;  // in the query's row layout
    db::MessageLayout params_;
    std::unique_ptr<db::Statement> statement_;
};

struct CellAnalysis {
    std::string column;
    std::string typeName;
    numeric::FieldKind kind = numeric::FieldKind::None;
    int scale = 0;  // decimals of an exact column
    std::string stored;  // the engine's text; empty for NULL
    std::string fieldValue;  // a double's shortest text, or the exact decimal
    std::string binaryValue;  // float fields: every digit of the double
    std::string editFormat, displayFormat;
    std::string displayText, editText;
    Verdict field;  // stored -> field value
    Verdict display;  // field value -> display text
    Verdict edit;  // field value -> edit text
    std::optional<std::string> typed;  // the text typed into the cell, where it is known
    Verdict typedStep;  // typed -> field value, with the column's rounding
};

// The current row's cell of `field` (a numeric field of an open query),
// given the engine's text of it. The masks are the field's own, the
// separators those of `fs`, as the field formats with them. `typed`, the
// text that was typed into this cell, starts the trip when the field still
// holds the value it made.
CellAnalysis analyseCell(const db::Field& field, const std::string& typeName, std::string stored,
                         const numeric::FormatSettings& fs = numeric::defaultFormatSettings(),
                         const db::Field::TypedText* typed = nullptr);

// A field's value as the round trip compares it: a double's shortest
// text, an exact decimal with its scale; empty for NULL.
std::string valueText(const db::FieldValue& value);

// How a column rounds what it is given: exact columns to their scale; a
// double keeps no fixed number of decimals.
Rounding columnRounding(const db::Field& field);

}  // namespace roundtrip
