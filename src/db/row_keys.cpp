/*
 * RowKeys maps shown positions to integer keys in one of two forms: every key in keys_, or
 * anchored pages of PageRows rows. Anchored pages are first densePages_ computed from denseFrom_,
 * then one page per entry of anchors_, with lastPageRows_ counting the final page's rows. A page
 * the user changed is kept in listedPages_ with explicit keys. Its length may differ from the
 * standard, which shifts every later position, so count, pageStart and place all correct for the
 * listed pages before the page in question. Keys that are not held are fetched through the
 * ReadKeys callback.
 */
#include "db/row_keys.h"

#include <algorithm>

namespace db {

namespace {
constexpr std::int64_t LargestKey = INT64_MAX;
}

void RowKeys::list(std::vector<std::int64_t> keys)
{
    // Resets every anchored field as well, so the object is purely in the listed form afterwards.
    anchored_ = false;
    keys_ = std::move(keys);
    anchors_ = {};
    densePages_ = 0;
    lastPageRows_ = 0;
    lastAdded_ = NoKey;
    listedPages_.clear();
}

void RowKeys::anchor()
{
    list({});
    anchored_ = true;
}

void RowKeys::add(std::int64_t key)
{
    lastAdded_ = key;
    // With a full last page (64 rows), the 65th key becomes a new anchor. A listed last page also
    // takes a new anchor, since its row count lives in listedPages_, not in lastPageRows_.
    if (!anchored_)
        keys_.push_back(key);
    else if (pageCount() == 0 || lastPageRows_ == PageRows || pageListed(pageCount() - 1))
        addAnchor(key);
    else
        ++lastPageRows_;
}

void RowKeys::addAnchor(std::int64_t key)
{
    anchors_.push_back(key);
    lastPageRows_ = 1;  // at least the anchor itself, until the next page starts
}

void RowKeys::setLastPageRows(size_t rows)
{
    // Clamped so that a page holds at least its anchor. For example, 0 becomes 1 and 100 becomes
    // 64.
    if (pageCount() != 0)
        lastPageRows_ = std::clamp<size_t>(rows, 1, PageRows);
}

void RowKeys::dense(std::int64_t from, size_t count)
{
    anchored_ = true;
    keys_ = {};
    anchors_ = {};
    // Pages are rounded up. For example, count 130 gives 3 pages, lastPageRows_ 130-128=2 and
    // lastAdded_ from+129; count 0 gives no pages, 0 rows and NoKey.
    densePages_ = (count + PageRows - 1) / PageRows;
    denseFrom_ = from;
    lastPageRows_ = count - PageRows * (densePages_ ? densePages_ - 1 : 0);
    lastAdded_ = count ? from + static_cast<std::int64_t>(count) - 1 : NoKey;
    // Listed pages beyond the new dense pages are dropped; those within them keep the user's
    // changes.
    std::erase_if(listedPages_, [&](const auto& page) { return page.first >= densePages_; });
}

void RowKeys::shrinkToFit()
{
    keys_.shrink_to_fit();
    anchors_.shrink_to_fit();
}

// Every page but the last holds PageRows rows.
size_t RowKeys::standardRows(size_t page) const { return page + 1 < pageCount() ? PageRows : lastPageRows_; }

size_t RowKeys::count() const
{
    if (!anchored_)
        return keys_.size();
    // For example, 3 pages with 10 on the last give 138 rows; if page 1 is listed with 66 keys,
    // that page adds 2, for a total of 140.
    size_t rows = pageCount() == 0 ? 0 : PageRows * (pageCount() - 1) + lastPageRows_;
    for (const auto& [page, keys] : listedPages_)
        rows = rows + keys.size() - standardRows(page);
    return rows;
}

size_t RowKeys::pageStart(size_t page) const
{
    // The standard start is moved by each listed page before this one, by how far its length
    // differs from standard.
    size_t start = PageRows * page;
    for (const auto& [listed, keys] : listedPages_) {
        if (listed >= page)
            break;
        start = start + keys.size() - standardRows(listed);
    }
    return start;
}

RowKeys::Place RowKeys::place(size_t position) const
{
    if (!anchored_)
        return {true, keys_[position], 0, position};
    // Pages before the first listed one at or after the position hold their
    // standard number of rows; each listed page before it moves the rest.
    size_t shifted = position;  // the position as if no page were listed
    // The position is turned into standard coordinates. For example, with page 1 listed at 66
    // keys, position 130 is past 64+66, so shifted becomes 130-66+64=128, which is page 2, offset
    // 0.
    for (const auto& [page, keys] : listedPages_) {
        const size_t start = PageRows * page;
        if (shifted < start)
            break;
        if (shifted < start + keys.size())
            return {true, keys[shifted - start], page, shifted - start};
        shifted = shifted - keys.size() + standardRows(page);
    }
    const size_t page = shifted / PageRows, offset = shifted % PageRows;
    // Only a dense page's key follows from its offset; a sparse anchored page must be read.
    const std::int64_t key = page < densePages_ ? anchorAt(page) + static_cast<std::int64_t>(offset) : NoKey;
    return {false, key, page, offset};
}

RowKeys::Range RowKeys::range(size_t page) const
{
    const bool last = page + 1 >= pageCount();
    // The last page is open-ended up to LargestKey, so rows appended later still fall in its
    // range.
    return {anchorAt(page), last ? LargestKey : anchorAt(page + 1) - 1, standardRows(page)};
}

std::optional<std::int64_t> RowKeys::knownKey(size_t position) const
{
    if (position >= count())
        return std::nullopt;
    const Place where = place(position);
    if (!where.listed && where.key == NoKey)
        return std::nullopt;
    return where.key;
}

std::vector<std::int64_t>& RowKeys::listPage(size_t page, const ReadKeys& read)
{
    if (const auto found = listedPages_.find(page); found != listedPages_.end())
        return found->second;
    const Range rows = range(page);
    // Dense keys are generated as from, from+1, and so on, one per standard row.
    if (page < densePages_) {
        // known without reading; a row gone meanwhile shows empty, as it did
        std::vector<std::int64_t> keys(rows.rows);
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i] = rows.from + static_cast<std::int64_t>(i);
        return listedPages_[page] = std::move(keys);
    }
    // Whatever the table holds now: a row another user deleted meanwhile
    // is gone from the page from here on.
    return listedPages_[page] = read(rows.from, rows.to, rows.rows);
}

std::pair<size_t, size_t> RowKeys::pageFor(size_t position) const
{
    if (position < count()) {
        const Place where = place(position);
        return {where.page, where.offset};
    }
    // The position is count itself, so an insert lands after the last row; this needs at least one
    // page, which insert ensures.
    const size_t last = pageCount() - 1;
    const auto listed = listedPages_.find(last);
    return {last, listed != listedPages_.end() ? listed->second.size() : lastPageRows_};
}

void RowKeys::insert(size_t position, std::int64_t key, const ReadKeys& read)
{
    if (!anchored_) {
        keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(position), key);
        return;
    }
    // Page 0 is anchored at NoKey and listed with the single key. count gives 0 + 1 - 0 = 1.
    if (pageCount() == 0) {
        // an empty table's first row: one page of its own, with no range
        anchors_.push_back(NoKey);
        lastPageRows_ = 0;
        listedPages_[0] = {key};
        return;
    }
    const auto [page, offset] = pageFor(position);
    auto& keys = listPage(page, read);
    // The offset is clamped because a freshly read page may be shorter than expected when others
    // have deleted rows.
    keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(std::min(offset, keys.size())), key);
}

void RowKeys::erase(size_t position, std::int64_t key, const ReadKeys& read)
{
    if (!anchored_) {
        keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(position));
        return;
    }
    const auto [page, offset] = pageFor(position);
    if (pageListed(page)) {
        auto& keys = listedPages_[page];
        if (offset < keys.size())
            keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(offset));
        return;
    }
    // read now, the page may lack the row already (deleted by another user)
    auto& keys = listPage(page, read);
    if (const auto found = std::find(keys.begin(), keys.end(), key); found != keys.end())
        keys.erase(found);
}

void RowKeys::setKey(size_t position, std::int64_t key, const ReadKeys& read)
{
    if (!anchored_) {
        keys_[position] = key;
        return;
    }
    const Place where = place(position);
    auto& keys = listPage(where.page, read);
    if (where.offset < keys.size())
        keys[where.offset] = key;
    // The row is shown where the user put it: a page whose range holds its
    // key would show it a second time once read.
    if (const auto page = pageOfKey(key); page && *page != where.page && !pageListed(*page)) {
        const Range rows = range(*page);
        // One extra key is read so that, after the moved key is removed, the page can still fill
        // its standard count. For example, 65 are read and trimmed back to 64.
        auto others = read(rows.from, rows.to, rows.rows + 1);
        std::erase(others, key);
        others.resize(std::min(others.size(), rows.rows));
        listedPages_[*page] = std::move(others);
    }
}

std::optional<size_t> RowKeys::pageOfKey(std::int64_t key) const
{
    // Upper bound on the anchors. With anchors 1, 65 and 200, key 100 stops at low=2, which gives
    // page 1; a key below the first anchor has no page.
    size_t low = 0, high = pageCount();  // the first page starting after the key
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (anchorAt(middle) <= key)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == 0)
        return std::nullopt;
    return low - 1;
}

std::optional<size_t> RowKeys::find(std::int64_t key, const ReadKeys& read) const
{
    if (key == NoKey)
        return std::nullopt;
    if (!anchored_) {
        const auto found = std::find(keys_.begin(), keys_.end(), key);
        if (found == keys_.end())
            return std::nullopt;
        return static_cast<size_t>(found - keys_.begin());
    }
    for (const auto& [page, keys] : listedPages_)
        if (const auto found = std::find(keys.begin(), keys.end(), key); found != keys.end())
            return pageStart(page) + static_cast<size_t>(found - keys.begin());
    // The anchored pages follow the key order: the one it falls in, if any.
    const auto found = pageOfKey(key);
    if (!found)
        return std::nullopt;
    const size_t page = *found;
    // The key's range is on a listed page that does not hold it, so it is not shown.
    if (pageListed(page))
        return std::nullopt;
    const Range rows = range(page);
    if (page < densePages_) {
        const auto offset = static_cast<size_t>(key - rows.from);
        if (offset >= rows.rows)
            return std::nullopt;
        return pageStart(page) + offset;
    }
    // The page is read but not cached, since find is const.
    const auto keys = read(rows.from, rows.to, rows.rows);
    const auto at = std::find(keys.begin(), keys.end(), key);
    if (at == keys.end())
        return std::nullopt;
    return pageStart(page) + static_cast<size_t>(at - keys.begin());
}

std::int64_t RowKeys::largest(const ReadKeys& read) const
{
    std::int64_t largest = NoKey;
    if (!anchored_) {
        for (const std::int64_t key : keys_)
            largest = std::max(largest, key);
        return largest;
    }
    for (const auto& [page, keys] : listedPages_)
        for (const std::int64_t key : keys)
            largest = std::max(largest, key);
    // Walking back from the last page, the first unlisted page holds the largest anchored keys,
    // since pages follow key order. The loop stops there.
    for (size_t page = pageCount(); page-- > 0;)
        if (!pageListed(page)) {
            const Range rows = range(page);
            if (page < densePages_) {
                largest = std::max(largest, rows.from + static_cast<std::int64_t>(rows.rows) - 1);
                break;
            }
            const auto keys = read(rows.from, rows.to, rows.rows);
            if (!keys.empty())
                largest = std::max(largest, keys.back());
            break;
        }
    return largest;
}

void RowKeys::closeLastPage(const ReadKeys& read)
{
    // A page that is not full would take later anchored keys into its open range, so its keys are
    // fixed by listing it.
    if (anchored_ && pageCount() != 0 && lastPageRows_ < PageRows)
        listPage(pageCount() - 1, read);
}

size_t RowKeys::bytesHeld() const
{
    size_t bytes = (keys_.capacity() + anchors_.capacity()) * sizeof(std::int64_t);
    for (const auto& [page, keys] : listedPages_)
        bytes += keys.capacity() * sizeof(std::int64_t) + 64;  // about a map node
    return bytes;
}

}  // namespace db
