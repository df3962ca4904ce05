#pragma once
// One window per database, whatever name each window knows it by: a lock
// file beside the database file (symbolic links followed to the file they
// lead to), held for as long as the window may touch the database, and
// while the file exists a second one named after the file itself (its
// device and inode) in the temporary directory, which its other names
// (hard links) lead to as well. A program that crashed leaves its locks
// behind; the next start sees that the process is gone and takes them over.

#include <QLockFile>
#include <QString>

#include <memory>

class DatabaseLock {
public:
    // Holds the locks for `databasePath` unless another running program
    // does; throws std::runtime_error telling the user which process has
    // the database open. Holding them already, or a directory where no
    // lock file can be written (where no database can be created or moved
    // either), is no error. Called again for the same path, it follows
    // the file: one made or replaced since is locked as well.
    void acquire(const QString& databasePath);
    bool held() const { return place_ && place_->isLocked(); }
    void release()
    {
        identity_.reset();
        identityName_.clear();
        place_.reset();
    }

    // "<file>.lock" beside the file the path leads to, the directory's and
    // the file's own symbolic links followed, so that every path to the
    // same place gives the same lock, whether the database exists or not.
    static QString lockFileName(const QString& databasePath);
    // The lock named after the file the path leads to, in the temporary
    // directory; empty while no regular file is there.
    static QString identityLockFileName(const QString& databasePath);

private:
    std::unique_ptr<QLockFile> place_, identity_;
    QString path_, identityName_;
};
