#include "ini_file.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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
        qWarning().noquote() << fileName + QStringLiteral(": not read: ") + why;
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

bool IniFile::save() const
{
    // A directory, fifo or device of that name is someone's on purpose;
    // replacing it by a file would lose it, writing into it may never end.
    const QFileInfo existing(fileName_);
    if (existing.exists() && !existing.isFile()) {
        qWarning().noquote() << fileName_ + QStringLiteral(": not written: not a regular file");
        return false;
    }
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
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
    return file.commit();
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
