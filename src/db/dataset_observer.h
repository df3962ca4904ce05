#pragma once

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

// Data links: controls bound to a dataset learn of its changes here.
class DataSetObserver {
public:
    virtual void dataSetEvent(DataEvent event, const Field* field) = 0;

protected:
    ~DataSetObserver() = default;
};

}  // namespace db
