#pragma once
// Typed fields of a dataset: each reads and writes one column of the
// dataset's current row and turns its value into display and edit text.

#include "db/column_type.h"
#include "db/field_type.h"
#include "db/value_codec.h"
#include "numeric/decimal.h"
#include "numeric/field_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace db {

class FieldHost;
class NumericField;

// A field's value as one comparable whole; monostate is NULL.
using FieldValue = std::variant<std::monostate, std::int64_t, double, numeric::Decimal, std::string, Date>;

class Field {
public:
    virtual ~Field() = default;
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    const std::string& fieldName() const { return fieldName_; }
    const std::string& displayName() const { return displayName_.empty() ? fieldName_ : displayName_; }
    void setDisplayName(std::string value) { displayName_ = std::move(value); }
    DataType dataType() const { return dataType_; }
    int tag() const { return tag_; }
    void setTag(int value) { tag_ = value; }
    bool required() const { return required_; }
    void setRequired(bool value) { required_ = value; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool value)
    {
        readOnly_ = value;
        layoutChanged();
    }

    // What a field of its kind answers: whether its values are numbers (a
    // grid aligns them right), the decimals its exact values keep (none for
    // doubles and texts), and whether it is a numeric field with a kind and
    // masks (nullptr when it is none).
    virtual bool isNumber() const { return false; }
    virtual std::optional<int> fixedDecimals() const { return std::nullopt; }
    virtual NumericField* numeric() { return nullptr; }
    const NumericField* numeric() const { return const_cast<Field*>(this)->numeric(); }

    // The dataset the field belongs to, as far as a field knows it.
    const FieldHost* host() const { return host_; }
    int index() const { return index_; }
    bool bound() const { return column_ != nullptr; }

    // --- the current row ---
    bool isNull() const;
    FieldValue value() const;
    // Texts are read and written with the given number settings; the
    // process-wide ones by default. Work off the GUI thread passes a copy,
    // since the window changes the process-wide ones.
    std::string displayText(const numeric::FormatSettings& fs = numeric::defaultFormatSettings()) const;
    std::string editText(const numeric::FormatSettings& fs = numeric::defaultFormatSettings()) const;
    // Parses typed text into the field's kind and stores it; the empty text
    // is NULL. A text that does not parse raises an error naming the field
    // and the text, and the value stays as it was.
    void setText(std::string_view text, const numeric::FormatSettings& fs = numeric::defaultFormatSettings());
    void clear();
    // The text that last set the value, as typed, with the settings it was
    // read with and the value it made: where a value's round trip starts.
    // Gone once the value is set another way. Which row it was typed into is
    // the caller's to know; value() == value says the row still holds it.
    struct TypedText {
        std::string text;
        numeric::FormatSettings fs;
        FieldValue value;
    };
    const std::optional<TypedText>& lastTyped() const { return lastTyped_; }

    // --- any fetched row, without moving the current one (for grids) ---
    bool isNullAt(int row) const;
    FieldValue valueAt(int row) const;
    std::string displayTextAt(int row) const;
    // --- a row buffer of the dataset's layout that is not one of its rows
    // (a row passing by in a scan over the whole table) ---
    FieldValue valueIn(const std::byte* buffer) const;
    std::string displayTextIn(const std::byte* buffer) const;

    // --- for the dataset ---
    virtual bool accepts(const ColumnInfo& column) const = 0;
    void bind(FieldHost* host, int index);
    // `type` is the column's as its table declares it, where the dataset knows it.
    void bindColumn(const ColumnInfo* column, const ValueCodec* codec, const ColumnType& type);
    void unbindColumn();
    const ColumnInfo& column() const;

protected:
    Field(std::string fieldName, DataType dataType) : fieldName_(std::move(fieldName)), dataType_(dataType) { }

    virtual FieldValue read(const std::byte* buffer) const = 0;
    virtual std::string text(const std::byte* buffer, bool forEdit, const numeric::FormatSettings& fs) const = 0;
    virtual void assignText(std::byte* buffer, std::string_view text, const numeric::FormatSettings& fs) = 0;

    const ValueCodec& codec() const { return *codec_; }
    const ColumnType& columnType() const { return columnType_; }
    const std::byte* currentBuffer() const;
    // The buffer of the row being edited or inserted; throws when the
    // dataset is browsing or the field may not be changed.
    std::byte* writableBuffer();
    void changed();
    void layoutChanged();

private:
    const std::byte* rowBuffer(int row) const;

    std::string fieldName_;
    std::string displayName_;
    DataType dataType_;
    int tag_ = 0;
    bool required_ = false;
    bool readOnly_ = false;
    FieldHost* host_ = nullptr;
    int index_ = -1;
    const ColumnInfo* column_ = nullptr;
    const ValueCodec* codec_ = nullptr;
    ColumnType columnType_;
    std::optional<TypedText> lastTyped_;
};

// Float, BCD and FMTBCD fields: formatted through their masks.
class NumericField : public Field {
public:
    const std::string& editFormat() const { return editFormat_; }
    void setEditFormat(std::string value);
    const std::string& displayFormat() const { return displayFormat_; }
    void setDisplayFormat(std::string value);
    bool currency() const { return currency_; }
    void setCurrency(bool value);
    int precision() const { return precision_; }
    void setPrecision(int value);
    // Everything the field formats its value with.
    numeric::NumericFieldFormat format() const;
    // As the engine types' table says of its class.
    numeric::FieldKind kind() const { return kind_; }
    bool isNumber() const override { return true; }
    NumericField* numeric() override { return this; }

protected:
    // Kind and precision are those the engine types' table gives the class of `dataType`.
    NumericField(std::string fieldName, DataType dataType);
    virtual int decimals() const { return 0; }

private:
    std::string editFormat_, displayFormat_;
    bool currency_ = false;
    numeric::FieldKind kind_;
    int precision_;
};

// DECFLOAT (and DOUBLE) columns as doubles.
class FloatField : public NumericField {
public:
    explicit FloatField(std::string fieldName) : NumericField(std::move(fieldName), DataType::Float) { }
    double asDouble() const;
    void setAsDouble(double value);
    bool accepts(const ColumnInfo& column) const override;

protected:
    FieldValue read(const std::byte* buffer) const override;
    std::string text(const std::byte* buffer, bool forEdit, const numeric::FormatSettings& fs) const override;
    void assignText(std::byte* buffer, std::string_view text, const numeric::FormatSettings& fs) override;
};

// Scaled integers kept exact. BCD: up to 18 digits in 64 bits; FMTBCD: up
// to 38 digits in 128 bits (numeric::Int64Digits, numeric::Int128Digits).
// Size is the number of decimals.
class DecimalField : public NumericField {
public:
    int size() const { return size_; }
    void setSize(int value) { size_ = value; }
    numeric::Decimal asDecimal() const;
    void setAsDecimal(const numeric::Decimal& value);
    bool accepts(const ColumnInfo& column) const override;
    std::optional<int> fixedDecimals() const override { return decimals(); }

protected:
    DecimalField(std::string fieldName, DataType dataType, int size)
        : NumericField(std::move(fieldName), dataType),
          size_(size)
    {
    }
    int decimals() const override;
    FieldValue read(const std::byte* buffer) const override;
    std::string text(const std::byte* buffer, bool forEdit, const numeric::FormatSettings& fs) const override;
    void assignText(std::byte* buffer, std::string_view text, const numeric::FormatSettings& fs) override;

private:
    int size_;
};

class BCDField : public DecimalField {
public:
    explicit BCDField(std::string fieldName) : DecimalField(std::move(fieldName), DataType::BCD, 4) { }
    bool accepts(const ColumnInfo& column) const override;
};

class FMTBCDField : public DecimalField {
public:
    explicit FMTBCDField(std::string fieldName) : DecimalField(std::move(fieldName), DataType::FMTBcd, 0) { }
};

class LargeintField : public Field {
public:
    explicit LargeintField(std::string fieldName) : Field(std::move(fieldName), DataType::Largeint) { }
    std::int64_t asInt64() const;
    void setAsInt64(std::int64_t value);
    bool accepts(const ColumnInfo& column) const override;
    bool isNumber() const override { return true; }
    std::optional<int> fixedDecimals() const override { return 0; }

protected:
    FieldValue read(const std::byte* buffer) const override;
    std::string text(const std::byte* buffer, bool forEdit, const numeric::FormatSettings& fs) const override;
    void assignText(std::byte* buffer, std::string_view text, const numeric::FormatSettings& fs) override;
};

class StringField : public Field {
public:
    explicit StringField(std::string fieldName) : Field(std::move(fieldName), DataType::String) { }
    int size() const { return size_; }
    void setSize(int value) { size_ = value; }
    std::string asString() const;
    void setAsString(std::string_view value);
    bool accepts(const ColumnInfo& column) const override;

protected:
    FieldValue read(const std::byte* buffer) const override;
    std::string text(const std::byte* buffer, bool forEdit, const numeric::FormatSettings& fs) const override;
    void assignText(std::byte* buffer, std::string_view text, const numeric::FormatSettings& fs) override;

private:
    int size_ = 20;
};

// Dates as year-month-day; shown and typed as YYYY-MM-DD.
class DateField : public Field {
public:
    explicit DateField(std::string fieldName) : Field(std::move(fieldName), DataType::Date) { }
    Date asDate() const;
    void setAsDate(const Date& value);
    bool accepts(const ColumnInfo& column) const override;

protected:
    FieldValue read(const std::byte* buffer) const override;
    std::string text(const std::byte* buffer, bool forEdit, const numeric::FormatSettings& fs) const override;
    void assignText(std::byte* buffer, std::string_view text, const numeric::FormatSettings& fs) override;
};

}  // namespace db
