#include "database_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#include <sys/stat.h>

namespace {

// The lock, or nothing where no lock file can be made; throws while a
// running program holds it.
std::unique_ptr<QLockFile> take(const QString& lockName, const QString& databasePath)
{
    auto lock = std::make_unique<QLockFile>(lockName);
    // The window keeps its lock for hours: only a dead owner makes a lock
    // stale, never its age.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    if (lock->error() != QLockFile::LockFailedError)
        return nullptr;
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

}  // namespace

QString DatabaseLock::lockFileName(const QString& databasePath)
{
    QFileInfo file(databasePath);
    // A link is followed even when what it leads to does not exist yet:
    // creating the database through it makes the file there. 40 steps, as
    // the system's own name lookup, end a loop of links.
    for (int step = 0; step < 40 && file.isSymLink(); ++step)
        file.setFile(file.symLinkTarget());
    const QString directory = QDir(file.absolutePath()).canonicalPath();
    const QString place = directory.isEmpty() ? file.absoluteFilePath() : directory + QChar('/') + file.fileName();
    return place + QStringLiteral(".lock");
}

QString DatabaseLock::identityLockFileName(const QString& databasePath)
{
    struct stat status { };
    if (::stat(QFile::encodeName(databasePath).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    // A file's other names may lie in any directory of its file system, so
    // its lock lies where every window looks, named by what all its names
    // share.
    return QDir::tempPath()
        + QStringLiteral("/numbench-database-%1-%2.lock")
              .arg(static_cast<quint64>(status.st_dev))
              .arg(static_cast<quint64>(status.st_ino));
}

void DatabaseLock::acquire(const QString& databasePath)
{
    const bool again = held() && path_ == databasePath;
    if (!again) {
        release();
        place_ = take(lockFileName(databasePath), databasePath);
        path_ = databasePath;
    }
    // Made, moved aside or replaced since the last call: the file now at
    // the path is the one to hold.
    const QString identityName = identityLockFileName(databasePath);
    if (identityName == identityName_)
        return;
    try {
        identity_ = identityName.isEmpty() ? nullptr : take(identityName, databasePath);
        identityName_ = identityName;
    } catch (...) {
        if (!again)
            release();
        throw;
    }
}
