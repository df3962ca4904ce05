/*
 * Hands out row slots from growing chunks and keeps an ordered index of pointers into them, plus a
 * small least-recently-used cache of fixed pages of rows. RowStore gives slots through nextSlot
 * and counts them with keepNext or insert, while erase only drops an index entry, so slot memory
 * lives until the store is destroyed. RowPages holds at most KeptPages pages and reuses the least
 * recently used one when full.
 */
#include "db/row_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace db {

namespace {
constexpr size_t FirstChunkBytes = 64 * 1024;
constexpr size_t BigChunkBytes = 2 * 1024 * 1024;

}  // namespace

RowStore::Chunk::Chunk(size_t rowCount, size_t byteCount) : rows(rowCount), bytes(byteCount)
{
    // Sizes above 1 MiB are mapped as one 2 MiB region, and the recorded size becomes 2 MiB so
    // munmap later releases that same length; smaller chunks come from malloc.
    mapped = bytes > BigChunkBytes / 2;
    void* p = nullptr;
    if (!mapped) {
        p = std::malloc(bytes);
    } else {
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
    : memory(std::exchange(other.memory, nullptr)),
      rows(other.rows),
      bytes(other.bytes),
      mapped(other.mapped)
{
}

RowStore::Chunk::~Chunk()
{
    if (!memory)
        return;
    if (mapped)
        munmap(memory, bytes);  // straight back to the system
    else
        std::free(memory);
}

RowStore::RowStore(size_t rowSize) : rowSize_(std::max<size_t>(rowSize, 1)) { }

void RowStore::addChunk()
{
    // Each chunk doubles the last one's bytes, clamped to 64 KiB..2 MiB: with 100-byte rows the
    // first holds 655 rows (65500 bytes), the next 1310, and so on.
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
    // Zeroed here because malloc memory is uninitialised and a slot from nextSlot may still hold a
    // fetched row that was never kept.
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

// ---------------------------------------------------------------- RowPages

RowPages::RowPages(size_t rowSize) : rowSize_(std::max<size_t>(rowSize, 1)) { }

std::byte* RowPages::find(size_t number)
{
    for (auto page = pages_.begin(); page != pages_.end(); ++page)
        if (page->number == number) {
            // Moving a hit to the front keeps the list in recency order, which recycle relies on
            // when it reuses the back page.
            pages_.splice(pages_.begin(), pages_, page);
            return page->rows.data();
        }
    return nullptr;
}

std::byte* RowPages::heldRow(size_t position) const
{
    for (const auto& page : pages_)
        if (page.number == position / PageRows)
            return const_cast<std::byte*>(page.rows.data()) + (position % PageRows) * rowSize_;
    return nullptr;
}

RowPages::Page& RowPages::recycle(size_t number)
{
    if (pages_.size() < KeptPages)
        pages_.push_front(Page{number, std::vector<std::byte>(PageRows * rowSize_)});
    else
        pages_.splice(pages_.begin(), pages_, std::prev(pages_.end()));
    pages_.front().number = number;
    return pages_.front();
}

void RowPages::forget()
{
    pages_.clear();  // and their memory goes back at once
}

void RowPages::forgetFrom(size_t position)
{
    // The page holding `position` goes too: for position 130, pages 2 and up (rows 128 on) are
    // dropped.
    pages_.remove_if([&](const Page& page) { return page.number >= position / PageRows; });
}

size_t RowPages::bytesHeld() const { return pages_.size() * (PageRows * rowSize_ + sizeof(Page)); }

size_t RowStore::bytesHeld() const
{
    size_t bytes = rows_.capacity() * sizeof(std::byte*);
    for (const auto& chunk : chunks_)
        bytes += chunk.bytes;
    return bytes;
}

}  // namespace db
