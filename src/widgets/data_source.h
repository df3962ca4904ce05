#pragma once
// The link between one query and the controls that show it: the query tells
// the data source, the data source tells every control bound to it.

#include "db/dataset_observer.h"
#include "widgets/prompts.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class Field;
class Query;
}  // namespace db

namespace widgets {

class FieldDataLink;

class DataSource : public QObject, private db::DataSetObserver {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr);
    ~DataSource() override;

    // The query must outlive the data source, or be replaced (or cleared)
    // before it goes.
    void setDataSet(db::Query* dataSet);
    db::Query* dataSet() const { return dataSet_; }

    bool isActive() const;
    db::DataSetState state() const;

    // What bound controls hold typed but not yet written to their fields:
    // written now, each refusal reported by its control (false then).
    bool writePendingTyping();
    // The fields of the controls holding such typing.
    QStringList typingFieldNames() const;

    // To the query's last row. While another thread counts the rows, to the
    // last one counted so far, then on to each new last one as more arrive,
    // until the count ends or the current row is moved elsewhere: the window
    // answers at once however long the count takes. Throws what the query throws.
    void goToLastRow();

signals:
    // Every event of the query, passed on as it arrives, with what it did to
    // the rows (see db::RowChange).
    void dataEvent(db::DataEvent event, const db::Field* field, const db::RowChange& rows);
    // Another query (or none) was set: bound controls look their fields up again.
    void dataSetReplaced();

private:
    void dataSetEvent(db::DataEvent event, const db::Field* field, const db::RowChange& rows) override;
    // The query's keys still to come are read a slice at a time between the
    // window's events, so the window never waits for a big table.
    void scheduleKeyRead();
    void readPendingKeys();
    void followLastRow();

    friend class FieldDataLink;
    db::Query* dataSet_ = nullptr;
    bool keyReadScheduled_ = false;
    int followedLastRow_ = -1;  // the row goToLastRow left current, while it follows the count
    QList<FieldDataLink*> links_;  // every link bound to this source
};

// What an edit needs to stay bound to one field of a data source. Fields are
// looked up by name whenever they are needed, because a query without
// persistent fields makes new ones at every open.
class FieldDataLink : public QObject {
    Q_OBJECT
public:
    explicit FieldDataLink(QObject* parent = nullptr);

    ~FieldDataLink() override;
    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return source_; }
    // How the control writes its typed text (its own write, with its own
    // error box); the data source asks before the row is written.
    void setPendingWriter(std::function<bool()> writer) { pendingWriter_ = std::move(writer); }
    void setFieldName(const QString& name);
    const QString& fieldName() const { return fieldName_; }

    db::Query* dataSet() const;
    db::Field* field() const;
    // Open dataset, field found, neither field nor dataset read-only.
    bool canModify() const;
    bool active() const;

    // --- for the edits: the user's typing that has not reached the field ---
    bool typing() const { return typing_; }
    // The first keystroke puts the row into edit; later ones change nothing.
    // A refusal is reported (naming the field), the typing dropped and
    // false returned: the edit then shows the field again.
    bool startTyping(QWidget* control, const ErrorHook& hook);
    // Drops the typed text (Escape, or the field's value changed under it).
    void stopTyping() { typing_ = false; }
    // Whether an event should show the field again: our own edit and write
    // come back as state, field and layout events, and must not wipe out
    // the typing. So does everything the first keystroke's edit sends, a
    // new row on an empty table included: the key is in the text already.
    // Any other event ends the typing.
    bool redisplays(db::DataEvent cause);
    // Writes the typed text through the field's parser, which ends the
    // typing. The row stays in edit: the navigator, a move to another row
    // or a refresh posts it, Cancel gives back the stored values. A refusal
    // is reported (naming the field) and false returned; nothing typed is lost.
    bool writeField(const QString& text, QWidget* control, const ErrorHook& hook);
    // Whether losing the focus this way leaves the edit. Focus that goes to
    // another window (an error box, a popup, another program) comes back:
    // writing then would report the same refusal a second time.
    static bool leavesEdit(Qt::FocusReason reason)
    {
        return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
    }

signals:
    // Value, row, format or binding changed: the control shows the field
    // again. A binding change arrives as ActiveChanged.
    void dataChanged(db::DataEvent cause);
    // canModify() may have changed.
    void editableChanged(bool editable);
    void stateChanged();

private:
    void onDataEvent(db::DataEvent event, const db::Field* field);
    void rebind(db::DataEvent cause = db::DataEvent::ActiveChanged);

    friend class DataSource;
    DataSource* source_ = nullptr;
    std::function<bool()> pendingWriter_;
    bool typing_ = false;
    bool startingEdit_ = false;  // inside startTyping's edit: its events are our own
    QString fieldName_;
    bool editable_ = false;
};

}  // namespace widgets
