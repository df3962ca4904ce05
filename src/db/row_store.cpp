#include "db/row_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace db {

namespace {
constexpr size_t FirstChunkBytes = 64 * 1024;
constexpr size_t BigChunkBytes = 2 * 1024 * 1024;

// Big chunks of closed stores, kept for the next open or refresh: mapping
// and unmapping tens of megabytes costs more than reading the rows. At most
// 64 MiB wait here.
class BigChunkPool {
public:
    void* take()
    {
        std::lock_guard lock(guard_);
        if (free_.empty())
            return nullptr;
        void* chunk = free_.back();
        free_.pop_back();
        return chunk;
    }
    bool keep(void* chunk)
    {
        std::lock_guard lock(guard_);
        if (free_.size() >= Capacity)
            return false;
        free_.push_back(chunk);
        return true;
    }

private:
    static constexpr size_t Capacity = 32;
    std::mutex guard_;
    std::vector<void*> free_;
};

BigChunkPool& bigChunks()
{
    static BigChunkPool pool;  // lives as long as the process; its chunks go with it
    return pool;
}
}  // namespace

RowStore::Chunk::Chunk(size_t rowCount, size_t byteCount) : rows(rowCount), bytes(byteCount)
{
    mapped = bytes > BigChunkBytes / 2;
    void* p = nullptr;
    if (!mapped) {
        p = std::malloc(bytes);
    } else if (!(p = bigChunks().take())) {
        bytes = BigChunkBytes;
        p = mmap(nullptr, BigChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    }
    if (p == nullptr || p == MAP_FAILED)
        throw std::bad_alloc();
    if (mapped)
        bytes = BigChunkBytes;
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
    if (mapped) {
        if (!bigChunks().keep(memory))
            munmap(memory, bytes);
    } else
        std::free(memory);
}

RowStore::RowStore(size_t rowSize) : rowSize_(std::max<size_t>(rowSize, 1)) {}

void RowStore::addChunk()
{
    const size_t lastBytes = chunks_.empty() ? 0 : chunks_.back().rows * rowSize_;
    const size_t wanted = std::clamp(lastBytes * 2, FirstChunkBytes, BigChunkBytes);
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
        bytes += chunk.bytes;
    return bytes;
}

}  // namespace db
