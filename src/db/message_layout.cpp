/*
 * Builds column layouts from engine metadata and keeps that metadata alive by reference counting:
 * a MetadataRef holds one reference, copies add one and destruction releases one. A MessageLayout
 * reads each column's description once when built, from metadata handed to it or built from given
 * types.
 */
#include "db/message_layout.h"

#include <cstring>
#include <utility>

namespace db {

MetadataRef::MetadataRef(const MetadataRef& other) : metadata_(other.metadata_)
{
    if (metadata_)
        metadata_->addRef();
}

// Copy-and-swap: the by-value parameter already holds its own reference, and the old pointer
// leaves with it, released when it is destroyed.
MetadataRef& MetadataRef::operator=(MetadataRef other)
{
    std::swap(metadata_, other.metadata_);
    return *this;
}

MetadataRef::~MetadataRef()
{
    if (metadata_)
        metadata_->release();
}

// The metadata is adopted before the body runs, so if reading a column throws, the member's
// destructor still releases it.
MessageLayout::MessageLayout(const ClientLibrary& client, Firebird::IMessageMetadata* adopted) : metadata_(adopted)
{
    ThrowingStatus status(client);
    const unsigned count = adopted->getCount(&status);
    columns_.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        ColumnInfo column;
        column.name = adopted->getField(&status, i);
        column.relation = adopted->getRelation(&status, i);
        // The low bit only marks the column nullable, which `nullable` records on its own.
        column.type = adopted->getType(&status, i) & ~1u;
        column.subType = adopted->getSubType(&status, i);
        column.length = adopted->getLength(&status, i);
        column.scale = adopted->getScale(&status, i);
        column.charSet = adopted->getCharSet(&status, i);
        column.offset = adopted->getOffset(&status, i);
        column.nullOffset = adopted->getNullOffset(&status, i);
        column.nullable = adopted->isNullable(&status, i);
        columns_.push_back(std::move(column));
    }
    size_ = adopted->getMessageLength(&status);
}

MessageLayout MessageLayout::ofColumns(const ClientLibrary& client, const std::vector<ColumnInfo>& columns)
{
    ThrowingStatus status(client);
    Firebird::IMetadataBuilder* builder
        = client.master()->getMetadataBuilder(&status, static_cast<unsigned>(columns.size()));
    Firebird::IMessageMetadata* metadata = nullptr;
    try {
        for (unsigned i = 0; i < columns.size(); ++i) {
            const ColumnInfo& column = columns[i];
            builder->setType(&status, i, column.type | 1u);  // parameters may always be NULL
            builder->setSubType(&status, i, column.subType);
            builder->setLength(&status, i, column.length);
            builder->setScale(&status, i, column.scale);
            builder->setCharSet(&status, i, column.charSet);
        }
        // Offsets are left to the builder; the layout returned reads them back from the new
        // metadata, not from `columns`.
        metadata = builder->getMetadata(&status);
    } catch (...) {
        builder->release();
        throw;
    }
    builder->release();
    return MessageLayout(client, metadata);
}

int MessageLayout::indexOf(std::string_view name) const
{
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name == name)
            return static_cast<int>(i);
    return -1;
}

void copyValue(const ColumnInfo& from, const std::byte* source, const ColumnInfo& to, std::byte* target)
{
    // A VARCHAR has a two-byte length word before its bytes, and the whole declared length is
    // copied whatever the text's length: a length of 10 copies 12 bytes.
    const unsigned bytes = from.length + (from.type == SQL_VARYING ? 2u : 0u);
    std::memcpy(target + to.offset, source + from.offset, bytes);
    std::memcpy(target + to.nullOffset, source + from.nullOffset, sizeof(short));
}

}  // namespace db
