/*
 * Runs the rest of a keyed count on a worker thread with its own connection and hands the results
 * to take() through `pending_`. `mutex_` guards that state, `arrived_` wakes a waiting take(), and
 * `fresh_` marks news not yet taken. run() either reports a gap-free total in one step or streams
 * page anchors through publish(), which appends to `pending_`. take() moves out what has piled up
 * and keeps only the done flag. An exception in the worker is stored and rethrown by the next
 * take(). The destructor sets `stopping_`, cancels the engine call once attached, and joins.
 */
#include "db/background_count.h"

#include "db/statement.h"
#include "db/value_codec.h"

namespace db {

namespace {

// Every 64th key after `lastKey` becomes an anchor.
constexpr size_t PageRows = 64;
// Pages handed over at once: the window's thread takes them a few times a
// second, not once a page.
constexpr size_t PagesAtOnce = 4096;

}  // namespace

BackgroundCount::BackgroundCount(const Connection& connection, Query sql, std::int64_t firstKey, std::int64_t lastKey)
    : connection_(connection.another())
{
    thread_ = std::thread([this, sql = std::move(sql), firstKey, lastKey]() mutable {
        try {
            run(std::move(sql), firstKey, lastKey);
        } catch (...) {
            // Setting `fresh_` wakes a take() that is waiting, so it rethrows at once instead of
            // waiting out its timeout.
            std::lock_guard lock(mutex_);
            error_ = std::current_exception();
            fresh_ = true;
            arrived_.notify_all();
        }
        // This runs whether run() returned or threw, so the worker's attachment never outlives the
        // thread.
        connection_->disconnect();
    });
}

BackgroundCount::~BackgroundCount()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // `attached_` and `stopping_` are both read and written under the lock. Either this
        // cancels a live engine call, or run() sees `stopping_` just after attaching and returns.
        if (attached_)
            connection_->cancelOperation();
    }
    thread_.join();
}

void BackgroundCount::run(Query sql, std::int64_t firstKey, std::int64_t lastKey)
{
    connection_->connect();
    {
        std::lock_guard lock(mutex_);
        attached_ = true;
        if (stopping_)
            return;
    }
    Transaction transaction(*connection_, Transaction::Mode::ReadOnly);
    size_t total = 0;
    {
        Statement count(*connection_, transaction, sql.count);
        std::vector<std::byte> row(count.output().size());
        count.fetchAll(transaction, nullptr, row.data(), [&](std::byte* fetched) {
            total = static_cast<size_t>(ValueCodec::readInt64(count.output().columns().front(), fetched));
            return fetched;
        });
    }
    {
        // distinct integer keys, none below the first nor above first +
        // total - 1: they are exactly those, without a gap
        Statement outside(*connection_, transaction, sql.keyOutside);
        std::vector<std::byte> in(outside.input().size()), row(outside.output().size());
        ValueCodec::setInt64(outside.input().columns()[0], in.data(), firstKey);
        // With firstKey 1 and a total of 1000, the window is 1..1000. If no distinct integer key
        // falls outside it, the keys are exactly 1..1000. With a total of 0 the upper bound is
        // firstKey - 1, which the `total > 0` test below excludes.
        ValueCodec::setInt64(outside.input().columns()[1], in.data(), firstKey + static_cast<std::int64_t>(total) - 1);
        bool any = false;
        outside.fetchAll(transaction, in.data(), row.data(), [&](std::byte* fetched) {
            any = true;
            return fetched;
        });
        if (!any && total > 0) {
            std::lock_guard lock(mutex_);
            pending_.dense = total;
            pending_.done = true;
            fresh_ = true;
            arrived_.notify_all();
            return;
        }
    }
    bool anyPage = false;
    Statement keys(*connection_, transaction, sql.keysAfter);
    std::vector<std::byte> in(keys.input().size()), row(keys.output().size());
    ValueCodec::setInt64(keys.input().columns().front(), in.data(), lastKey);
    const ColumnInfo& out = keys.output().columns().front();
    std::vector<std::int64_t> anchors;
    // Starting at PageRows makes the first fetched row open a page. Rows 1 to 64 then form page
    // one, and row 65 opens page two.
    size_t onPage = PageRows;  // the rows counted before end on a page boundary
    Cursor cursor(keys, transaction, in.data());
    cursor.fetchWhile(row.data(), [&](std::byte* fetched) {
        if (onPage == PageRows) {
            anchors.push_back(ValueCodec::readInt64(out, fetched));
            anyPage = true;
            onPage = 0;
            if (anchors.size() == PagesAtOnce) {
                // Passes 1 because this row opens the page but `onPage` is only counted up after
                // the hand-over. `stopping_` is checked only at these hand-overs, so a stop waits
                // for at most 4096 pages of rows.
                publish(anchors, 1, false);  // the new page holds its first row so far
                std::lock_guard lock(mutex_);
                if (stopping_)
                    return false;
            }
        }
        ++onPage;
        return true;
    });
    // With no key after `lastKey`, no anchor exists, so the last page's row count is left unset.
    publish(anchors, anyPage ? std::optional<size_t>(onPage) : std::nullopt, true);
}

void BackgroundCount::publish(std::vector<std::int64_t>& anchors, std::optional<size_t> lastPageRows, bool done)
{
    std::lock_guard lock(mutex_);
    pending_.anchors.insert(pending_.anchors.end(), anchors.begin(), anchors.end());
    // A missing count keeps the earlier value in `pending_` until take() moves it out.
    if (lastPageRows)
        pending_.lastPageRows = lastPageRows;
    pending_.done = done;
    fresh_ = true;
    anchors.clear();
    arrived_.notify_all();
}

BackgroundCount::Progress BackgroundCount::take(std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    if (!fresh_ && wait.count() > 0)
        arrived_.wait_for(lock, wait, [this] { return fresh_; });
    // A stored error wins over any pending progress, which stays unread.
    if (error_)
        std::rethrow_exception(error_);
    Progress taken = std::move(pending_);
    pending_ = {};
    // The done flag survives the reset, so a take() after the end still reports it.
    pending_.done = taken.done;
    fresh_ = false;
    return taken;
}

}  // namespace db
