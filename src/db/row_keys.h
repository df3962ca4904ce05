#pragma once
// Which key each shown row has, for rows read on demand by a one-column
// integer key. Two forms:
//
// - listed: the key of every row, 8 bytes a row. An order or a filter puts
//   the keys in an order only the engine knows, so each is kept.
// - anchored: the rows in their key's own order, and only the key of every
//   64th row is kept (1/8 byte a row: a hundred million rows cost 12 MB).
//   A page of rows is then read as the rows from its first key up to the
//   next page's first key. When the keys run without a gap, not even those
//   are kept: the n-th page starts at the first key plus 64 n. A page the user changed (a row inserted or
//   deleted on it) lists its keys from then on, since its rows no longer
//   follow the key order; there are as few of those as the user's own
//   inserts and deletes.
//
// Positions count from 0 in the order shown.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace db {

// A pending insert has no key yet.
inline constexpr std::int64_t NoKey = INT64_MIN;

class RowKeys {
public:
    static constexpr size_t PageRows = 64;

    // The keys of an anchored page in order: those from `from` to `to`
    // (inclusive), at most `limit` of them.
    using ReadKeys = std::function<std::vector<std::int64_t>(std::int64_t from, std::int64_t to, size_t limit)>;

    // A page of the anchored form: where its rows are and how to read them.
    struct Range {
        std::int64_t from = 0;  // its first key
        std::int64_t to = 0;  // up to this key, inclusive
        size_t rows = 0;  // how many it holds
    };
    // Where one shown row is: its anchored page and its place on it, and its
    // key when known without reading (listed, or on a page without a gap).
    struct Place {
        bool listed = false;  // on a page that lists its keys
        std::int64_t key = NoKey;
        size_t page = 0;
        size_t offset = 0;
    };

    // Every key, in the order shown.
    void list(std::vector<std::int64_t> keys);
    // No row yet, anchored: anchors come with addAnchor.
    void anchor();
    bool anchored() const { return anchored_; }

    // The next key in the order shown: listed, or anchored when it starts a
    // page (after a full or a listed last page).
    void add(std::int64_t key);
    // A new anchored page after the last, starting at `key`; it holds one
    // row until setLastPageRows() says more.
    void addAnchor(std::int64_t key);
    void setLastPageRows(size_t rows);
    // Anchored: `count` rows whose keys run from `from` without a gap. The
    // pages the user changed stay as they are.
    void dense(std::int64_t from, size_t count);
    // The key the next row would follow: the last key added.
    std::int64_t lastAdded() const { return lastAdded_; }
    void shrinkToFit();

    size_t count() const;
    // Whether the last page holds all the rows a page can.
    bool lastPageFull() const { return pageCount() == 0 || lastPageRows_ == PageRows; }
    Place place(size_t position) const;
    Range range(size_t page) const;
    size_t pageCount() const { return densePages_ + anchors_.size(); }
    std::int64_t anchorAt(size_t page) const
    {
        return page < densePages_ ? denseFrom_ + static_cast<std::int64_t>(page * PageRows)
                                  : anchors_[page - densePages_];
    }
    bool pageListed(size_t page) const { return listedPages_.count(page) != 0; }
    // The shown position of an anchored page's first row.
    size_t pageStart(size_t page) const;

    // The key at `position` when known without reading (listed), else nothing.
    std::optional<std::int64_t> knownKey(size_t position) const;

    // The user's own changes; an anchored page changed lists its keys
    // (read with `read`) from then on.
    void insert(size_t position, std::int64_t key, const ReadKeys& read);
    // `key` is the row's key as shown: a page read now may lack it already.
    void erase(size_t position, std::int64_t key, const ReadKeys& read);
    // Gives a row its key: a pending insert after its write, or a row whose
    // key the user changed (its page lists its keys from then on).
    void setKey(size_t position, std::int64_t key, const ReadKeys& read);

    // The shown position of the row with this key, or none.
    std::optional<size_t> find(std::int64_t key, const ReadKeys& read) const;
    // The largest key of every row (NoKey when there is none).
    std::int64_t largest(const ReadKeys& read) const;
    // Before rows with larger keys are anchored after the last page: a
    // last page that is not full would take them into its range, so it
    // lists its keys.
    void closeLastPage(const ReadKeys& read);
    // Anchored pages only: every listed page's keys, for a pass over every
    // row that must know where each lands.
    const std::map<size_t, std::vector<std::int64_t>>& listedPages() const { return listedPages_; }

    size_t bytesHeld() const;

private:
    size_t standardRows(size_t page) const;
    // The anchored page whose range holds `key`, if any.
    std::optional<size_t> pageOfKey(std::int64_t key) const;
    // Makes page `page` listed (reading its keys) and returns its keys.
    std::vector<std::int64_t>& listPage(size_t page, const ReadKeys& read);
    // The page a change at `position` falls on, and the place on it; an
    // insert at the very end falls after the last row of the last page.
    std::pair<size_t, size_t> pageFor(size_t position) const;

    bool anchored_ = false;
    std::vector<std::int64_t> keys_;  // listed form
    size_t densePages_ = 0;  // anchored form: pages of keys without a gap,
    std::int64_t denseFrom_ = 0;  //   from this key on
    std::vector<std::int64_t> anchors_;  // and after them, each page's first key
    size_t lastPageRows_ = 0;
    std::int64_t lastAdded_ = NoKey;
    std::map<size_t, std::vector<std::int64_t>> listedPages_;
};

}  // namespace db
