#include "widgets/data_source.h"

#include "db/database_error.h"
#include "db/field.h"
#include "db/query.h"

#include <QScopedValueRollback>
#include <QTimer>

namespace widgets {

DataSource::DataSource(QObject* parent) : QObject(parent) { }

DataSource::~DataSource()
{
    if (dataSet_)
        dataSet_->removeObserver(this);
}

void DataSource::setDataSet(db::Query* dataSet)
{
    if (dataSet == dataSet_)
        return;
    if (dataSet_)
        dataSet_->removeObserver(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->addObserver(this);
    emit dataSetReplaced();
    scheduleKeyRead();
}

bool DataSource::isActive() const { return dataSet_ && dataSet_->active(); }

db::DataSetState DataSource::state() const { return dataSet_ ? dataSet_->state() : db::DataSetState::Inactive; }

bool DataSource::writePendingTyping()
{
    bool written = true;
    for (FieldDataLink* link : QList<FieldDataLink*>(links_))  // a write may rebind controls
        if (links_.contains(link) && link->typing() && link->pendingWriter_)
            written = link->pendingWriter_() && written;
    return written;
}

QStringList DataSource::typingFieldNames() const
{
    QStringList names;
    for (const FieldDataLink* link : links_)
        if (link->typing() && !names.contains(link->fieldName()))
            names << link->fieldName();
    return names;
}

void DataSource::dataSetEvent(db::DataEvent event, const db::Field* field, const db::RowChange& rows)
{
    if (event == db::DataEvent::UpdateRecord) {
        // a plain call from the query, not a signal: the refusal may leave
        // here as an exception and stop the write
        if (!writePendingTyping())
            throw db::EditKept();  // each refusal has been shown
        return;
    }
    emit dataEvent(event, field, rows);
    scheduleKeyRead();
}

void DataSource::scheduleKeyRead()
{
    if (keyReadScheduled_ || !dataSet_ || !dataSet_->keysPending())
        return;
    keyReadScheduled_ = true;
    // counted on a thread of its own, the rows are only taken now and then
    const auto pause = dataSet_->countsElsewhere() ? db::Query::AnnounceEvery : std::chrono::milliseconds(0);
    QTimer::singleShot(pause, this, &DataSource::readPendingKeys);
}

void DataSource::readPendingKeys()
{
    keyReadScheduled_ = false;
    if (!dataSet_ || !dataSet_->active()) {
        followedLastRow_ = -1;
        return;
    }
    try {
        if (dataSet_->keysPending())
            dataSet_->readMoreKeys(db::Query::KeySlice);
        followLastRow();
    } catch (const std::exception&) {
        followedLastRow_ = -1;
        return;  // the query dropped the read; the rows counted so far stay, a refresh counts again
    }
    scheduleKeyRead();
}

void DataSource::goToLastRow()
{
    followedLastRow_ = -1;
    if (!dataSet_)
        return;
    if (!dataSet_->keysPending() || !dataSet_->countsElsewhere()) {
        dataSet_->last();
        return;
    }
    followedLastRow_ = dataSet_->currentRow();
    followLastRow();
    scheduleKeyRead();
}

void DataSource::followLastRow()
{
    // the user went elsewhere in the meantime: the count no longer takes them along
    if (followedLastRow_ < 0 || dataSet_->currentRow() != followedLastRow_) {
        followedLastRow_ = -1;
        return;
    }
    if (!dataSet_->keysPending()) {
        followedLastRow_ = -1;
        dataSet_->last();  // the true last row, and the end of the rows said
        return;
    }
    dataSet_->setRecNo(dataSet_->recordCount());
    followedLastRow_ = dataSet_->currentRow();
}

// ---------------------------------------------------------------- FieldDataLink

FieldDataLink::FieldDataLink(QObject* parent) : QObject(parent) { }

FieldDataLink::~FieldDataLink()
{
    if (source_)
        source_->links_.removeAll(this);
}

void FieldDataLink::setDataSource(DataSource* source)
{
    if (source == source_)
        return;
    if (source_) {
        disconnect(source_, nullptr, this, nullptr);
        source_->links_.removeAll(this);
    }
    source_ = source;
    if (source_) {
        source_->links_ << this;
        connect(source_, &DataSource::dataEvent, this, &FieldDataLink::onDataEvent);
        connect(source_, &DataSource::dataSetReplaced, this, [this] { rebind(); });
        connect(source_, &QObject::destroyed, this, [this] {
            source_ = nullptr;
            rebind();
        });
    }
    rebind();
}

void FieldDataLink::setFieldName(const QString& name)
{
    if (name == fieldName_)
        return;
    fieldName_ = name;
    rebind();
}

db::Query* FieldDataLink::dataSet() const { return source_ ? source_->dataSet() : nullptr; }

bool FieldDataLink::active() const { return source_ && source_->isActive(); }

db::Field* FieldDataLink::field() const
{
    db::Query* query = dataSet();
    if (!query || fieldName_.isEmpty())
        return nullptr;
    return query->findField(fieldName_.toStdString());
}

bool FieldDataLink::canModify() const
{
    const db::Field* f = field();
    return active() && f && f->bound() && !f->readOnly() && !dataSet()->readOnly();
}

void FieldDataLink::rebind(db::DataEvent cause)
{
    const bool editable = canModify();
    if (editable != editable_) {
        editable_ = editable;
        emit editableChanged(editable_);
    }
    emit dataChanged(cause);
}

void FieldDataLink::onDataEvent(db::DataEvent event, const db::Field* changed)
{
    switch (event) {
    case db::DataEvent::ActiveChanged:
    case db::DataEvent::RecordChanged:
    case db::DataEvent::DataSetChanged: rebind(event); break;
    case db::DataEvent::StateChanged:
        // the read-only flags have no event of their own: look again here too
        rebind(event);
        emit stateChanged();
        break;
    case db::DataEvent::FieldChanged:
    case db::DataEvent::LayoutChanged:
        if (!changed || changed == field())
            rebind(event);
        break;
    case db::DataEvent::RowsAppended:
    case db::DataEvent::UpdateRecord: break;  // the current row is where it was
    }
}

bool FieldDataLink::startTyping(QWidget* control, const ErrorHook& hook)
{
    if (typing_)
        return true;
    typing_ = true;
    try {
        // On an empty table the edit appends a row. Its events arrive while
        // the key that caused it is in the text but not yet in the field:
        // showing the new row's empty field would wipe that key out.
        QScopedValueRollback starting(startingEdit_, true);
        if (db::Query* query = dataSet(); query && field())
            query->edit();
        return true;
    } catch (const std::exception& e) {
        typing_ = false;
        reportError(control, hook, messageNamingField(field(), e.what()));
        return false;
    }
}

bool FieldDataLink::redisplays(db::DataEvent cause)
{
    if (startingEdit_)
        return false;
    const bool ownEcho = cause == db::DataEvent::StateChanged || cause == db::DataEvent::FieldChanged
        || cause == db::DataEvent::LayoutChanged;
    if (typing_ && ownEcho)
        return false;
    typing_ = false;
    return true;
}

bool FieldDataLink::writeField(const QString& text, QWidget* control, const ErrorHook& hook)
{
    db::Field* f = field();
    db::Query* query = dataSet();
    if (!f || !query)
        return false;
    try {
        query->edit();
        f->setText(text.toStdString());
        typing_ = false;
        return true;
    } catch (const std::exception& e) {
        reportError(control, hook, messageNamingField(f, e.what()));
        return false;
    }
}

}  // namespace widgets
