#include "ini_file.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTextStream>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString keyOf(const QString& line)
{
    const auto eq = line.indexOf(QChar('='));
    return eq < 0 ? QString() : line.left(eq).trimmed();
}

// The file's bytes, at most `limit` of them; nothing when it is missing,
// cannot be read, is no regular file or is larger than `limit`.
std::optional<QByteArray> boundedContent(const QString& fileName, qint64 limit)
{
    const auto refuse = [&fileName](const QString& why) {
        qWarning().noquote() << QFileInfo(fileName).absoluteFilePath() + QStringLiteral(": not read: ") + why;
        return std::nullopt;
    };
    // Asked before opening: opening a fifo would wait for a writer, and a
    // device may never end.
    const QFileInfo info(fileName);
    if (!info.exists())
        return std::nullopt;
    if (!info.isFile())
        return refuse(QStringLiteral("not a regular file"));
    // Asked again of what was opened, without waiting, in case the name was
    // given to something else in between.
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? std::nullopt : refuse(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat status { };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return refuse(QStringLiteral("not a regular file"));
    }
    const auto tooLarge = [&] { return refuse(QStringLiteral("larger than %1 bytes").arg(limit)); };
    if (status.st_size > limit) {
        ::close(fd);
        return tooLarge();
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(file.errorString());
    }
    // one byte more than allowed tells a file that grew since it was asked
    QByteArray bytes = file.read(limit + 1);
    if (bytes.size() > limit)
        return tooLarge();
    return bytes;
}
}  // namespace

void IniFile::load()
{
    sections_.clear();
    const std::optional<QByteArray> bytes = boundedContent(fileName_, MaxFileSize);
    if (!bytes)
        return;
    sections_.push_back({QString(), {}});  // lines before the first section
    QTextStream in(*bytes);
    in.setEncoding(QStringConverter::Utf8);
    in.setAutoDetectUnicode(false);  // the file is UTF-8; stray bytes must not switch it to UTF-16
    while (!in.atEnd()) {
        QString line = in.readLine();
        if (line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QChar('[')) && trimmed.endsWith(QChar(']')))
            sections_.push_back({trimmed.mid(1, trimmed.size() - 2), {}});
        else if (!trimmed.isEmpty())
            sections_.back().lines.append(line);
    }
}

QByteArray IniFile::text() const
{
    QByteArray bytes;
    QTextStream out(&bytes);
    out.setEncoding(QStringConverter::Utf8);
    bool first = true;
    for (const auto& section : sections_) {
        if (section.name.isNull()) {
            for (const auto& line : section.lines)
                out << line << '\n';
            continue;
        }
        if (!first)
            out << '\n';
        first = false;
        out << '[' << section.name << "]\n";
        for (const auto& line : section.lines)
            out << line << '\n';
    }
    out.flush();
    return bytes;
}

bool IniFile::save() const
{
    const QString shownName = QFileInfo(fileName_).absoluteFilePath();
    const auto refuse = [&shownName](const QString& why) {
        qWarning().noquote() << shownName + QStringLiteral(": not written: ") + why;
        return false;
    };
    const QByteArray name = QFile::encodeName(fileName_);
    struct stat existing { };
    const bool exists = ::lstat(name.constData(), &existing) == 0;
    if (exists) {
        // A link, directory, fifo or device of that name is someone's on
        // purpose: writing through a link changes a file elsewhere, and
        // replacing any of them by a file would lose it.
        if (S_ISLNK(existing.st_mode))
            return refuse(QStringLiteral("it is a symbolic link (to %1), which is left as it is; remove the link "
                                         "to have the file kept here")
                              .arg(QFileInfo(fileName_).symLinkTarget()));
        if (!S_ISREG(existing.st_mode))
            return refuse(QStringLiteral("not a regular file"));
        if (::access(name.constData(), W_OK) != 0 && errno == EACCES)
            return refuse(QStringLiteral("the file is read-only; make it writable to have it kept"));
    } else if (errno != ENOENT) {
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    }

    // The new content goes to a file of its own beside the old one, which
    // it then replaces in one step: a reader, a crash or a full disk meets
    // the old file or the new one, never half of one. The step replaces
    // the name itself, whatever came to be at it meanwhile; it never
    // writes through a link.
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = name + '.'
            + QByteArray::number(QRandomGenerator::global()->generate() % 1000000, 10).rightJustified(6, '0');
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        return refuse(QStringLiteral("no file can be made in %1 (%2); start the program from a directory you can "
                                     "write to")
                          .arg(QFileInfo(shownName).absolutePath(), why));
    }
    const auto abandon = [&](const char* step) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return refuse(QString::fromLatin1(step) + QStringLiteral(": ") + why);
    };
    // the old file's rights go on, as when it is edited in place
    if (exists && ::fchmod(fd, existing.st_mode & 07777) != 0)
        return abandon("its rights cannot be kept");
    const QByteArray bytes = text();
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = EIO;
        if (written <= 0)
            return abandon("writing failed");
        done += written;
    }
    if (::fsync(fd) != 0)
        return abandon("writing failed");
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return abandon("writing failed");
    if (::rename(temporary.constData(), name.constData()) != 0)
        return abandon("the new file could not take the old one's place");
    return true;
}

std::optional<QString> IniFile::value(const QString& sectionName, const QString& key) const
{
    for (const auto& section : sections_) {
        if (section.name.isNull() || section.name.compare(sectionName, Qt::CaseInsensitive) != 0)
            continue;
        for (const auto& line : section.lines)
            if (keyOf(line).compare(key, Qt::CaseInsensitive) == 0)
                return line.mid(line.indexOf(QChar('=')) + 1);
    }
    return std::nullopt;
}

IniFile::Section& IniFile::section(const QString& name)
{
    for (auto& section : sections_)
        if (!section.name.isNull() && section.name.compare(name, Qt::CaseInsensitive) == 0)
            return section;
    sections_.push_back({name, {}});
    return sections_.back();
}

void IniFile::setValue(const QString& sectionName, const QString& key, const QString& value)
{
    Section& target = section(sectionName);
    const QString line = key + QChar('=') + value;
    for (auto& existing : target.lines)
        if (keyOf(existing).compare(key, Qt::CaseInsensitive) == 0) {
            existing = line;
            return;
        }
    target.lines.append(line);
}
