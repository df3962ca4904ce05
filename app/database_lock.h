#pragma once
// One window per database: a lock file beside the database file, held for
// as long as the window may touch the database. A program that crashed
// leaves its lock behind; the next start sees that the process is gone and
// takes the lock over.

#include <QLockFile>
#include <QString>

#include <memory>

class DatabaseLock {
public:
    // Holds the lock for `databasePath` ("<path>.lock") unless another
    // running program does; throws std::runtime_error telling the user
    // which process has the database open. Holding it already, or a
    // directory where no lock file can be written (where no database can
    // be created or moved either), is no error.
    void acquire(const QString& databasePath);
    bool held() const { return lock_ && lock_->isLocked(); }
    void release() { lock_.reset(); }

    static QString lockFileName(const QString& databasePath) { return databasePath + QStringLiteral(".lock"); }

private:
    std::unique_ptr<QLockFile> lock_;
    QString path_;
};
