#pragma once

#include <algorithm>
#include <vector>

namespace db {

class Field;

enum class DataSetState { Inactive, Browse, Edit, Insert };

enum class DataEvent {
    ActiveChanged,  // opened or closed
    StateChanged,  // browse, edit, insert
    RecordChanged,  // another row became the current one
    DataSetChanged,  // rows were read again, added or removed
    FieldChanged,  // a value of the current row changed (the field is given)
    LayoutChanged,  // a field's presentation changed (format, display name; the field is given)
    RowsAppended,  // rows read on demand were counted after the last one; no row shown changed
    UpdateRecord,  // the pending row is about to be written or left: controls write what is typed
                   // (an observer that cannot raises, and the row stays as it is)
};

// What a DataSetChanged did to the rows, so that a view can follow row by
// row instead of reading every row again.
struct RowChange {
    enum class Kind {
        Reread,  // the same rows, their values read again
        Changed,  // the row `row` holds other values
        Inserted,  // a row came at `row`; the rows from there on moved down
        Removed,  // the row at `row` went; the rows after it moved up
        Rebuilt,  // anything else: every row may have changed
    };
    Kind kind = Kind::Rebuilt;
    int row = -1;
};

// Data links: controls bound to a dataset learn of its changes here. `rows`
// is what a DataSetChanged did to the rows; other events carry Rebuilt.
class DataSetObserver {
public:
    virtual void dataSetEvent(DataEvent event, const Field* field, const RowChange& rows) = 0;

protected:
    ~DataSetObserver() = default;
};

// The observers of one dataset, each told in the order it came.
class DataSetObservers {
public:
    void add(DataSetObserver* observer)
    {
        if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
            observers_.push_back(observer);
    }
    void remove(DataSetObserver* observer)
    {
        observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
    }
    void tell(DataEvent event, const Field* field, const RowChange& rows) const
    {
        // an observer may add or remove observers while being told
        const auto observers = observers_;
        for (DataSetObserver* observer : observers)
            if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end())
                observer->dataSetEvent(event, field, rows);
    }

private:
    std::vector<DataSetObserver*> observers_;
};

}  // namespace db
