/*
 * Typed fields that read and write one column of a dataset row through a FieldHost and a
 * ValueCodec, and turn values into display and edit text. Field holds the shared path: bind()
 * attaches the host, bindColumn() attaches a column, and every read or write first calls column(),
 * which throws while no column is bound. Subclasses supply read(), text() and assignText() for
 * their own kind. A write takes the pending row from writableBuffer(), stores the value, then
 * calls changed() so the host hears of it. NumericField setters report format changes through
 * layoutChanged().
 */
#include "db/field.h"

#include "db/field_host.h"

#include <charconv>
#include <cstdio>

namespace db {

namespace {
// Typed text with its surrounding blanks dropped; what is left empty is NULL.
std::string_view withoutBlanks(std::string_view text)
{
    // Only the space character is dropped; tabs and other whitespace stay in the text.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}
}  // namespace

// ---------------------------------------------------------------- Field

void Field::bind(FieldHost* host, int index)
{
    host_ = host;
    index_ = index;
}

void Field::bindColumn(const ColumnInfo* column, const ValueCodec* codec, const ColumnType& type)
{
    // The pointers are kept as given; bound() tests column_ alone.
    column_ = column;
    codec_ = codec;
    columnType_ = type;
}

void Field::unbindColumn()
{
    // columnType_ keeps its last value, but bound() is now false, so every read or write throws
    // until a column is bound again.
    column_ = nullptr;
    codec_ = nullptr;
}

const ColumnInfo& Field::column() const
{
    // The message starts with the host's name and " : " when a host is known.
    if (!column_)
        throw DatabaseError((host_ ? host_->name() + " : " : std::string())
                            + "Operation cannot be performed on an inactive dataset");
    return *column_;
}

const std::byte* Field::rowBuffer(int row) const
{
    // column() is called only for its check: an unbound field throws before host_ is used.
    column();
    return host_->rowBuffer(row);
}

const std::byte* Field::currentBuffer() const
{
    column();
    return host_->currentBuffer();
}

std::byte* Field::writableBuffer()
{
    column();
    return host_->writableBuffer(*this);
}

void Field::changed()
{
    // Every way of setting a value goes through here, so a value set other than by setText() drops
    // the typed text.
    lastTyped_.reset();
    host_->fieldValueChanged(*this);
}

void Field::layoutChanged()
{
    if (host_)
        host_->fieldLayoutChanged(*this);
}

bool Field::isNullAt(int row) const
{
    const std::byte* buffer = rowBuffer(row);
    // A null buffer means there is no such row, and it reads as NULL.
    return !buffer || ValueCodec::isNull(*column_, buffer);
}

FieldValue Field::valueAt(int row) const { return valueIn(rowBuffer(row)); }

std::string Field::displayTextAt(int row) const { return displayTextIn(rowBuffer(row)); }

FieldValue Field::valueIn(const std::byte* buffer) const
{
    if (!buffer || ValueCodec::isNull(column(), buffer))
        return std::monostate{};
    return read(buffer);
}

std::string Field::displayTextIn(const std::byte* buffer) const
{
    if (!buffer || ValueCodec::isNull(column(), buffer))
        return {};
    // Grid text always uses the process-wide number settings.
    return text(buffer, false, numeric::defaultFormatSettings());
}

bool Field::isNull() const
{
    const std::byte* buffer = currentBuffer();
    return !buffer || ValueCodec::isNull(*column_, buffer);
}

FieldValue Field::value() const { return isNull() ? FieldValue{} : read(currentBuffer()); }

std::string Field::displayText(const numeric::FormatSettings& fs) const
{
    return isNull() ? std::string() : text(currentBuffer(), false, fs);
}

std::string Field::editText(const numeric::FormatSettings& fs) const
{
    return isNull() ? std::string() : text(currentBuffer(), true, fs);
}

void Field::setText(std::string_view text, const numeric::FormatSettings& fs)
{
    // The writable buffer is taken before parsing, so a field that may not be written throws
    // before its text is read.
    std::byte* buffer = writableBuffer();
    assignText(buffer, text, fs);
    // The value is read back from the buffer, so it holds what was actually stored, NULL included,
    // not the parse result itself.
    TypedText typed{std::string(text), fs, valueIn(buffer)};
    changed();
    // This is set after changed(), because changed() resets lastTyped_.
    lastTyped_ = std::move(typed);
}

void Field::clear()
{
    ValueCodec::setNull(column(), writableBuffer(), true);
    changed();
}

// ---------------------------------------------------------------- NumericField

NumericField::NumericField(std::string fieldName, DataType dataType)
    : Field(std::move(fieldName), dataType),
      kind_(fieldClassOf(dataType)->kind),
      precision_(fieldClassOf(dataType)->defaultPrecision)
{
}

void NumericField::setEditFormat(std::string value)
{
    editFormat_ = std::move(value);
    // layoutChanged() tells the host that the format changed; with no host it does nothing.
    layoutChanged();
}

void NumericField::setDisplayFormat(std::string value)
{
    displayFormat_ = std::move(value);
    layoutChanged();
}

void NumericField::setCurrency(bool value)
{
    currency_ = value;
    layoutChanged();
}

void NumericField::setPrecision(int value)
{
    precision_ = value;
    layoutChanged();
}

numeric::NumericFieldFormat NumericField::format() const
{
    numeric::NumericFieldFormat format;
    format.kind = kind();
    format.currency = currency_;
    format.precision = precision_;
    // decimals() is virtual, so a DecimalField gives its own count here while other numeric fields
    // give 0.
    format.size = decimals();
    format.editFormat = editFormat_;
    format.displayFormat = displayFormat_;
    return format;
}

// ---------------------------------------------------------------- FloatField

bool FloatField::accepts(const ColumnInfo& column) const
{
    return ColumnType::ofColumn(column).fieldType() == DataType::Float;
}

// A NULL value reads as 0.0, so a caller has to check isNull() to tell it from a stored zero.
double FloatField::asDouble() const { return isNull() ? 0.0 : codec().readDouble(column(), currentBuffer()); }

void FloatField::setAsDouble(double value)
{
    codec().writeDouble(column(), writableBuffer(), value);
    changed();
}

FieldValue FloatField::read(const std::byte* buffer) const { return codec().readDouble(column(), buffer); }

std::string FloatField::text(const std::byte* buffer, bool forEdit, const numeric::FormatSettings& fs) const
{
    const double value = codec().readDouble(column(), buffer);
    return forEdit ? numeric::editText(format(), value, fs) : numeric::displayText(format(), value, fs);
}

void FloatField::assignText(std::byte* buffer, std::string_view text, const numeric::FormatSettings& fs)
{
    const auto value = numeric::parseFloatText(fieldName(), text, fs);
    // A parse result without a value stores NULL instead of a number.
    if (value)
        codec().writeDouble(column(), buffer, *value);
    else
        ValueCodec::setNull(column(), buffer, true);
}

// ---------------------------------------------------------------- DecimalField

bool DecimalField::accepts(const ColumnInfo& column) const { return ColumnType::ofColumn(column).isScaledInteger(); }

// A BCD field takes only columns whose type fits in 64 bits, while FMTBCD keeps DecimalField's
// scaled-integer test.
bool BCDField::accepts(const ColumnInfo& column) const { return ColumnType::ofColumn(column).fitsInt64(); }

// A bound field takes its decimals from the column's negative scale: scale -2 gives 2. An unbound
// field uses size_, which is 4 for BCD.
int DecimalField::decimals() const { return bound() ? -column().scale : size_; }

numeric::Decimal DecimalField::asDecimal() const
{
    return isNull() ? numeric::Decimal{} : ValueCodec::readDecimal(column(), currentBuffer());
}

void DecimalField::setAsDecimal(const numeric::Decimal& value)
{
    std::byte* buffer = writableBuffer();
    ValueCodec::writeDecimal(column(), buffer, value);
    changed();
}

FieldValue DecimalField::read(const std::byte* buffer) const { return ValueCodec::readDecimal(column(), buffer); }

std::string DecimalField::text(const std::byte* buffer, bool forEdit, const numeric::FormatSettings& fs) const
{
    const numeric::Decimal value = ValueCodec::readDecimal(column(), buffer);
    return forEdit ? numeric::editText(format(), value, fs) : numeric::displayText(format(), value, fs);
}

void DecimalField::assignText(std::byte* buffer, std::string_view text, const numeric::FormatSettings& fs)
{
    // The digit limit comes from the column type as the table declares it, and the decimals from
    // the column's negated scale.
    const auto value = numeric::parseDecimalText(fieldName(), text, columnType().digitLimit(), -column().scale, fs);
    if (value)
        ValueCodec::writeDecimal(column(), buffer, *value);
    else
        ValueCodec::setNull(column(), buffer, true);
}

// ---------------------------------------------------------------- LargeintField

bool LargeintField::accepts(const ColumnInfo& column) const { return ColumnType::ofColumn(column).isInt64Integer(); }

std::int64_t LargeintField::asInt64() const { return isNull() ? 0 : ValueCodec::readInt64(column(), currentBuffer()); }

void LargeintField::setAsInt64(std::int64_t value)
{
    ValueCodec::writeInt64(column(), writableBuffer(), value);
    changed();
}

FieldValue LargeintField::read(const std::byte* buffer) const { return ValueCodec::readInt64(column(), buffer); }

std::string LargeintField::text(const std::byte* buffer, bool, const numeric::FormatSettings&) const
{
    // Edit text and display text are the same plain digits, with no grouping and no format
    // settings.
    return std::to_string(ValueCodec::readInt64(column(), buffer));
}

void LargeintField::assignText(std::byte* buffer, std::string_view text, const numeric::FormatSettings&)
{
    text = withoutBlanks(text);
    if (text.empty()) {
        ValueCodec::setNull(column(), buffer, true);
        return;
    }
    std::int64_t value = 0;
    // The bool offset skips a single leading '+', which from_chars does not take, while '-' stays
    // for from_chars. For example, "+42" parses to 42.
    const auto [end, ec] = std::from_chars(text.data() + (text.front() == '+'), text.data() + text.size(), value);
    // Overflow sets ec, and trailing text such as "12a" leaves end short of the text's end, so
    // both throw before anything is written.
    if (ec != std::errc() || end != text.data() + text.size())
        throw DatabaseError("\"" + std::string(text) + "\" is not a valid integer value for field " + fieldName());
    ValueCodec::writeInt64(column(), buffer, value);
}

// ---------------------------------------------------------------- StringField

bool StringField::accepts(const ColumnInfo& column) const
{
    return ColumnType::ofColumn(column).kind() == ColumnType::Kind::Text;
}

std::string StringField::asString() const
{
    return isNull() ? std::string() : ValueCodec::readString(column(), currentBuffer());
}

void StringField::setAsString(std::string_view value)
{
    ValueCodec::writeString(column(), writableBuffer(), value);
    changed();
}

FieldValue StringField::read(const std::byte* buffer) const { return ValueCodec::readString(column(), buffer); }

std::string StringField::text(const std::byte* buffer, bool, const numeric::FormatSettings&) const
{
    // The string is returned unchanged for edit and display alike.
    return ValueCodec::readString(column(), buffer);
}

void StringField::assignText(std::byte* buffer, std::string_view text, const numeric::FormatSettings&)
{
    // The text is stored as typed: it is not trimmed and the format settings are not used.
    ValueCodec::writeString(column(), buffer, text);
}

// ---------------------------------------------------------------- DateField

bool DateField::accepts(const ColumnInfo& column) const
{
    return ColumnType::ofColumn(column).kind() == ColumnType::Kind::Date;
}

Date DateField::asDate() const { return isNull() ? Date{} : codec().readDate(column(), currentBuffer()); }

void DateField::setAsDate(const Date& value)
{
    codec().writeDate(column(), writableBuffer(), value);
    changed();
}

FieldValue DateField::read(const std::byte* buffer) const { return codec().readDate(column(), buffer); }

std::string DateField::text(const std::byte* buffer, bool, const numeric::FormatSettings&) const
{
    const Date date = codec().readDate(column(), buffer);
    char text[16];
    // The parts are zero-padded, so year 7, month 3, day 9 gives "0007-03-09".
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

void DateField::assignText(std::byte* buffer, std::string_view text, const numeric::FormatSettings&)
{
    text = withoutBlanks(text);
    if (text.empty()) {
        ValueCodec::setNull(column(), buffer, true);
        return;
    }
    Date date;
    char extra = 0;
    // sscanf needs a null-terminated string, which a string_view does not guarantee.
    const std::string copy(text);
    // %c catches any character after the day, which makes sscanf return 4, so only text that ends
    // right after the day passes. Each part is checked only against its own fixed range.
    if (std::sscanf(copy.c_str(), "%d-%d-%d%c", &date.year, &date.month, &date.day, &extra) != 3 || date.month < 1
        || date.month > 12 || date.day < 1 || date.day > 31 || date.year < 1 || date.year > 9999)
        throw DatabaseError("\"" + copy + "\" is not a valid date (YYYY-MM-DD) for field " + fieldName());
    codec().writeDate(column(), buffer, date);
}

}  // namespace db
