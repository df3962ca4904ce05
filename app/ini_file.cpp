#include "ini_file.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace {
QString keyOf(const QString& line)
{
    const auto eq = line.indexOf(QChar('='));
    return eq < 0 ? QString() : line.left(eq).trimmed();
}
}  // namespace

void IniFile::load()
{
    sections_.clear();
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    sections_.push_back({QString(), {}});  // lines before the first section
    QTextStream in(&file);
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
