#pragma once
// The fetched rows of a dataset, each one message buffer of the same size.
// Rows live in fixed-size chunks that are never moved, so fetching costs no
// copying as the table grows; an index of row addresses keeps their order,
// so inserting or deleting a row moves one pointer per row after it.
// Chunks grow from 64 KiB to 2 MiB; the large ones are mapped with their
// pages populated at once, as a big table otherwise spends a good part of
// its fetch time taking one page fault after another, and a closed store's
// large chunks are kept (up to a bound) for the next open or refresh.

#include <cstddef>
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

}  // namespace db
