#include "db/keyed_rows.h"

#include "db/field.h"
#include "db/statement.h"
#include "db/value_codec.h"

#include <algorithm>
#include <climits>

// Finding the next row that matches, without reading every row's page.

namespace db {

int KeyedRows::find(const RowTest& matches, int after)
{
    countMore(SIZE_MAX, {});
    const int total = static_cast<int>(count());
    if (total == 0)
        return -1;
    after = std::clamp(after, -1, total - 1);
    // The first shown row after `after` among those that match, else the first of all.
    int next = -1, first = -1;
    const auto consider = [&](size_t position) {
        const int at = static_cast<int>(position);
        if (at >= total)
            return;
        if (at > after && (next < 0 || at < next))
            next = at;
        if (first < 0 || at < first)
            first = at;
    };
    if (!keys_.anchored()) {
        // One pass over every row in the engine, keeping the keys of those
        // that match; then the shown rows with one of them.
        std::vector<std::int64_t> hits = keysOfRowsWhere(matches);
        std::sort(hits.begin(), hits.end());
        for (size_t r = 0; r < static_cast<size_t>(total); ++r)
            if (std::binary_search(hits.begin(), hits.end(), *keys_.knownKey(r)))
                consider(r);
        return next >= 0 ? next : first;
    }
    // One pass in the key's order: a row's place on its anchored page is
    // how many rows of that page passed before it; listed rows are where
    // their pages list them.
    std::unordered_map<std::int64_t, size_t> listedAt;
    for (const auto& [page, keys] : keys_.listedPages()) {
        const size_t start = keys_.pageStart(page);
        for (size_t i = 0; i < keys.size(); ++i)
            listedAt.emplace(keys[i], start + i);
    }
    const ColumnInfo& keyColumn = layout_.columns()[keyColumn_];
    size_t page = 0, offset = 0, pageStart = keys_.pageCount() ? keys_.pageStart(0) : 0;
    passEveryRow(" ORDER BY " + keyName(), [&](const std::byte* row) {
        const std::int64_t key = ValueCodec::readInt64(keyColumn, row);
        if (const auto listed = listedAt.find(key); listed != listedAt.end()) {
            if (matches(row))
                consider(listed->second);
            return;
        }
        while (page + 1 < keys_.pageCount() && key >= keys_.range(page + 1).from) {
            ++page;
            offset = 0;
            pageStart = keys_.pageStart(page);
        }
        if (keys_.pageListed(page))
            return;  // not shown: left out by the user's own delete
        const size_t position = pageStart + offset++;
        if (matches(row))
            consider(position);
    });
    return next >= 0 ? next : first;
}

}  // namespace db
