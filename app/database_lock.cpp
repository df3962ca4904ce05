#include "database_lock.h"

#include <stdexcept>

void DatabaseLock::acquire(const QString& databasePath)
{
    if (held() && path_ == databasePath)
        return;
    release();
    auto lock = std::make_unique<QLockFile>(lockFileName(databasePath));
    // The window keeps its lock for hours: only a dead owner makes a lock
    // stale, never its age.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        lock_ = std::move(lock);
        path_ = databasePath;
        return;
    }
    if (lock->error() != QLockFile::LockFailedError)
        return;
    qint64 pid = 0;
    QString host, application;
    const QString owner = lock->getLockInfo(&pid, &host, &application)
        ? QStringLiteral("process id %1").arg(pid) + (host.isEmpty() ? QString() : QStringLiteral(" on %1").arg(host))
        : QStringLiteral("a process whose id could not be read");
    throw std::runtime_error(
        QStringLiteral("The database\n%1\nis open in another window (%2).\n\nThe file was left alone. Use that "
                       "window, or close it and start again.")
            .arg(databasePath, owner)
            .toStdString());
}
