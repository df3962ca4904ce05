// Two windows on one database, each knowing it by a name of its own: the
// second is refused and told which process has the database, as when both
// use the same path; a different database beside it is no conflict.
#include "database_lock.h"

#include "engine_fixture.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

enum class File {
    There,  // before the first window claims the database
    MadeByTheFirst,  // created by the first window after its claim, which it renews
    NotYetMade,  // by the time the second window claims it
};

struct SecondName {
    const char* name;
    File file;
    bool sameDatabase;
    // The name the second window knows the database by, made in `other`
    // (a directory of its own) after the file, when there is one.
    fs::path (*make)(const fs::path& database, const fs::path& other);
};

void PrintTo(const SecondName& run, std::ostream* out) { *out << run.name; }

fs::path samePath(const fs::path& database, const fs::path&) { return database; }

fs::path linkToTheFile(const fs::path& database, const fs::path& other)
{
    fs::create_symlink(database, other / database.filename());
    return other / database.filename();
}

fs::path relativeLinkToTheFile(const fs::path& database, const fs::path& other)
{
    fs::create_symlink(fs::relative(database, other), other / "renamed.fdb");
    return other / "renamed.fdb";
}

fs::path linkToTheDirectory(const fs::path& database, const fs::path& other)
{
    fs::create_directory_symlink(database.parent_path(), other / "linked");
    return other / "linked" / database.filename();
}

fs::path linkToALink(const fs::path& database, const fs::path& other)
{
    fs::create_symlink(linkToTheFile(database, other), other / "second-hop.fdb");
    return other / "second-hop.fdb";
}

fs::path hardLink(const fs::path& database, const fs::path& other)
{
    fs::create_hard_link(database, other / database.filename());
    return other / database.filename();
}

fs::path hardLinkBesideIt(const fs::path& database, const fs::path&)
{
    fs::create_hard_link(database, database.parent_path() / "ALIAS.FDB");
    return database.parent_path() / "ALIAS.FDB";
}

fs::path copyBesideIt(const fs::path& database, const fs::path&)
{
    fs::copy_file(database, database.parent_path() / "COPY.FDB");
    return database.parent_path() / "COPY.FDB";
}

fs::path otherNameBesideIt(const fs::path& database, const fs::path&) { return database.parent_path() / "OTHER.FDB"; }

void makeDatabaseFile(const fs::path& database) { std::ofstream(database) << "pages"; }

QString text(const fs::path& path) { return QString::fromStdString(path.string()); }

class DatabaseLockNames : public ::testing::TestWithParam<SecondName> { };

TEST_P(DatabaseLockNames, TheSecondWindowIsToldWhoHasTheDatabase)
{
    testing_db::TemporaryDirectory first, other;
    const fs::path database = first.path() / "TESTOFNUMBERS.FDB";
    const SecondName& run = GetParam();

    if (run.file == File::There)
        makeDatabaseFile(database);
    DatabaseLock firstWindow;
    ASSERT_NO_THROW(firstWindow.acquire(text(database)));
    ASSERT_TRUE(firstWindow.held());
    if (run.file == File::MadeByTheFirst) {
        makeDatabaseFile(database);
        firstWindow.acquire(text(database));  // as the window does once it has built the database
    }
    const QString second = text(run.make(database, other.path()));

    DatabaseLock secondWindow;
    if (!run.sameDatabase) {
        EXPECT_NO_THROW(secondWindow.acquire(second));
        EXPECT_TRUE(secondWindow.held());
        return;
    }
    try {
        secondWindow.acquire(second);
        ADD_FAILURE() << "the second window took the database the first one holds";
    } catch (const std::runtime_error& error) {
        const QString message = QString::fromUtf8(error.what());
        EXPECT_TRUE(message.contains("The database\n" + second + "\nis open in another window (process id "
                                     + QString::number(QCoreApplication::applicationPid())))
            << error.what();
    }
    EXPECT_FALSE(secondWindow.held());

    // once the first window has gone, the second takes the database, and
    // gives it back whole when it goes
    const QString identity = DatabaseLock::identityLockFileName(text(database));
    firstWindow.release();
    EXPECT_NO_THROW(secondWindow.acquire(second));
    EXPECT_TRUE(secondWindow.held());
    EXPECT_TRUE(identity.isEmpty() || QFileInfo::exists(identity)) << identity.toStdString();
    secondWindow.release();
    EXPECT_FALSE(QFileInfo::exists(DatabaseLock::lockFileName(text(database))));
    EXPECT_TRUE(identity.isEmpty() || !QFileInfo::exists(identity)) << identity.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Names, DatabaseLockNames,
    ::testing::Values(SecondName{"SamePath", File::There, true, samePath},
                      SecondName{"SymbolicLinkToTheFile", File::There, true, linkToTheFile},
                      SecondName{"RelativeSymbolicLinkOfAnotherName", File::There, true, relativeLinkToTheFile},
                      SecondName{"SymbolicLinkToTheDirectory", File::There, true, linkToTheDirectory},
                      SecondName{"SymbolicLinkToASymbolicLink", File::There, true, linkToALink},
                      SecondName{"HardLinkInAnotherDirectory", File::There, true, hardLink},
                      SecondName{"HardLinkBesideIt", File::There, true, hardLinkBesideIt},
                      SecondName{"HardLinkToTheFileTheFirstMade", File::MadeByTheFirst, true, hardLink},
                      SecondName{"SymbolicLinkToTheFileNotYetMade", File::NotYetMade, true, linkToTheFile},
                      SecondName{"DirectoryLinkBeforeTheFileIsMade", File::NotYetMade, true, linkToTheDirectory},
                      SecondName{"CopyBesideIt", File::There, false, copyBesideIt},
                      SecondName{"AnotherNameBesideIt", File::NotYetMade, false, otherNameBesideIt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
