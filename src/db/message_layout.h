#pragma once
// The shape of one message buffer as the engine describes it: where each
// column's value and null indicator lie. Rows are kept in this very format,
// so fetching a row is one copy and writing it back needs no conversion.

#include "db/client_library.h"

#include <cstddef>
#include <string>
#include <vector>

namespace db {

struct ColumnInfo {
    std::string name;  // column name as the engine reports it
    std::string relation;  // table it comes from, empty for expressions
    unsigned type = 0;  // SQL_* code without the nullable bit
    int subType = 0;
    unsigned length = 0;  // bytes of the value (VARCHAR: without the length word)
    int scale = 0;  // negative: decimals of a scaled integer
    unsigned charSet = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    bool nullable = true;
};

// Owns one reference to a metadata object.
class MetadataRef {
public:
    MetadataRef() = default;
    explicit MetadataRef(Firebird::IMessageMetadata* adopted) : metadata_(adopted) { }
    MetadataRef(const MetadataRef& other);
    MetadataRef& operator=(MetadataRef other);
    ~MetadataRef();
    Firebird::IMessageMetadata* get() const { return metadata_; }

private:
    Firebird::IMessageMetadata* metadata_ = nullptr;
};

class MessageLayout {
public:
    MessageLayout() = default;
    // Reads the layout of metadata that the caller hands over (adopted).
    MessageLayout(const ClientLibrary& client, Firebird::IMessageMetadata* adopted);
    // A message of the given columns' types, in the given order: the shape
    // of the parameters that carry those columns' values back to the engine.
    static MessageLayout ofColumns(const ClientLibrary& client, const std::vector<ColumnInfo>& columns);

    Firebird::IMessageMetadata* metadata() const { return metadata_.get(); }
    unsigned size() const { return size_; }
    const std::vector<ColumnInfo>& columns() const { return columns_; }
    int indexOf(std::string_view name) const;

private:
    MetadataRef metadata_;
    std::vector<ColumnInfo> columns_;
    unsigned size_ = 0;
};

// Copies one column's value and null indicator between two buffers whose
// layouts describe the same type.
void copyValue(const ColumnInfo& from, const std::byte* source, const ColumnInfo& to, std::byte* target);

}  // namespace db
