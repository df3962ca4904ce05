#include "db/row_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace db {

namespace {
constexpr size_t FirstChunkBytes = 64 * 1024;
constexpr size_t HugePageBytes = 2 * 1024 * 1024;
}  // namespace

RowStore::Chunk::Chunk(size_t rowCount, size_t byteCount) : rows(rowCount), bytes(byteCount)
{
    mapped = bytes > HugePageBytes / 2;
    void* p = mapped ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0)
                     : std::malloc(bytes);
    if (p == nullptr || p == MAP_FAILED)
        throw std::bad_alloc();
    memory = static_cast<std::byte*>(p);
}

RowStore::Chunk::Chunk(Chunk&& other) noexcept
    : memory(std::exchange(other.memory, nullptr)), rows(other.rows), bytes(other.bytes), mapped(other.mapped)
{
}

RowStore::Chunk::~Chunk()
{
    if (!memory)
        return;
    if (mapped)
        munmap(memory, bytes);
    else
        std::free(memory);
}

RowStore::RowStore(size_t rowSize) : rowSize_(std::max<size_t>(rowSize, 1)) {}

void RowStore::addChunk()
{
    const size_t lastBytes = chunks_.empty() ? 0 : chunks_.back().rows * rowSize_;
    const size_t wanted = std::clamp(lastBytes * 2, FirstChunkBytes, HugePageBytes);
    const size_t rows = std::max<size_t>(1, wanted / rowSize_);
    chunks_.emplace_back(rows, rows * rowSize_);
    usedInLastChunk_ = 0;
}

std::byte* RowStore::nextSlot()
{
    if (chunks_.empty() || usedInLastChunk_ == chunks_.back().rows)
        addChunk();
    return chunks_.back().memory + usedInLastChunk_ * rowSize_;
}

void RowStore::keepNext()
{
    rows_.push_back(nextSlot());
    ++usedInLastChunk_;
}

std::byte* RowStore::insert(size_t index)
{
    std::byte* slot = nextSlot();
    std::memset(slot, 0, rowSize_);
    ++usedInLastChunk_;
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(index), slot);
    return slot;
}

void RowStore::erase(size_t index)
{
    // the slot stays in its chunk until the store goes: rows are never moved
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
}

size_t RowStore::bytesHeld() const
{
    size_t bytes = rows_.capacity() * sizeof(std::byte*);
    for (const auto& chunk : chunks_)
        bytes += chunk.rows * rowSize_;
    return bytes;
}

}  // namespace db
