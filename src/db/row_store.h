#pragma once
// The fetched rows of a dataset, each one message buffer of the same size.
// Rows live in fixed-size chunks that are never moved, so fetching costs no
// copying as the table grows; an index of row addresses keeps their order,
// so inserting or deleting a row moves one pointer per row after it.
// Chunks grow from 64 KiB to 2 MiB; the large ones are mapped with their
// pages populated at once, as a big table otherwise spends a good part of
// its fetch time taking one page fault after another. A store's memory goes
// back to the system with it.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace db {

class RowStore {
public:
    explicit RowStore(size_t rowSize = 0);

    size_t rowSize() const { return rowSize_; }
    size_t size() const { return rows_.size(); }
    std::byte* row(size_t index) const { return rows_[index]; }

    // The slot the next fetched row goes to; it counts as a row only after
    // keepNext(). Asking again without keeping returns the same slot.
    std::byte* nextSlot();
    void keepNext();

    // A new, zeroed row at `index` (up to size()).
    std::byte* insert(size_t index);
    void erase(size_t index);

    // Heap held by the rows, chunks and index together.
    size_t bytesHeld() const;

private:
    struct Chunk {
        Chunk(size_t rows, size_t bytes);
        ~Chunk();
        Chunk(Chunk&& other) noexcept;
        Chunk(const Chunk&) = delete;
        Chunk& operator=(const Chunk&) = delete;
        Chunk& operator=(Chunk&&) = delete;
        std::byte* memory;
        size_t rows;
        size_t bytes;
        bool mapped;
    };
    void addChunk();

    size_t rowSize_;
    std::vector<Chunk> chunks_;
    size_t usedInLastChunk_ = 0;
    std::vector<std::byte*> rows_;
};

// A few pages of rows around what is being looked at, read on demand and
// dropped again, least recently used first, so a table of any size costs
// the same few hundred kilobytes. Rows are addressed by position; a page is
// a run of positions, filled by the caller's loader when it is not held.
class RowPages {
public:
    static constexpr size_t PageRows = 64;
    static constexpr size_t KeptPages = 16;

    explicit RowPages(size_t rowSize = 0);

    // The row at `position`; `load(first, count, page)` fills rows first..
    // first+count-1 into `page` (count * rowSize() bytes) when its page is
    // not held.
    template <typename Load> std::byte* row(size_t position, Load&& load);
    // The row if its page is held, else nullptr.
    std::byte* heldRow(size_t position) const;
    // Positions moved or rows changed underneath: everything is read again.
    void forget();
    // Rows from `position` on were missing and have come: their pages go.
    void forgetFrom(size_t position);

    size_t rowSize() const { return rowSize_; }
    size_t bytesHeld() const;

private:
    struct Page {
        size_t number;
        std::vector<std::byte> rows;
    };
    std::byte* find(size_t number);
    Page& recycle(size_t number);

    size_t rowSize_;
    std::list<Page> pages_;  // most recently used first
};

template <typename Load> std::byte* RowPages::row(size_t position, Load&& load)
{
    const size_t number = position / PageRows;
    if (std::byte* page = find(number))
        return page + (position % PageRows) * rowSize_;
    Page& page = recycle(number);
    try {
        load(number * PageRows, PageRows, page.rows.data());
    } catch (...) {
        pages_.pop_front();
        throw;
    }
    return page.rows.data() + (position % PageRows) * rowSize_;
}

}  // namespace db
