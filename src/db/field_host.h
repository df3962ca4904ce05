#pragma once
// What a field needs of the dataset it belongs to: the rows it reads, the
// pending row it writes and whom to tell of a change. A field knows its
// buffers through this, not the dataset itself.

#include <cstddef>
#include <string>

namespace db {

class Field;

class FieldHost {
public:
    virtual const std::string& name() const = 0;
    // A shown row's buffer, or the pending row's for the current one; null
    // when there is no such row.
    virtual const std::byte* rowBuffer(int row) const = 0;
    virtual const std::byte* currentBuffer() const = 0;
    // The pending row's buffer; throws unless the field may write it now.
    virtual std::byte* writableBuffer(const Field& field) = 0;
    virtual void fieldValueChanged(const Field& field) = 0;
    virtual void fieldLayoutChanged(const Field& field) = 0;

protected:
    ~FieldHost() = default;
};

}  // namespace db
