#pragma once
// A plain ini file in UTF-8: sections of key=value lines. It keeps the order
// of what it read and of what it was given, and everything it does not
// change, and touches the disk only when asked to read or write.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class IniFile {
public:
    // Far above anything the program writes (a few hundred bytes). What is
    // larger is no file of ours, and reading it would cost memory in
    // proportion to it, twice over as text.
    static constexpr qint64 MaxFileSize = 64 * 1024;

    explicit IniFile(QString fileName) : fileName_(std::move(fileName)) { }
    const QString& fileName() const { return fileName_; }

    // Reads the file; a missing or unreadable file reads as empty, and so
    // does a name that is no regular file or a file larger than MaxFileSize
    // (with a warning that says why).
    void load();
    // Writes the file, creating it when absent, through a temporary file
    // beside it that replaces it whole. Returns false, with a warning that
    // names the file and says why, when it cannot, and when the name is
    // something else than a regular file (a symbolic link included: nothing
    // is written through it), which it leaves as it is.
    bool save() const;

    std::optional<QString> value(const QString& section, const QString& key) const;
    void setValue(const QString& section, const QString& key, const QString& value);

private:
    struct Section {
        QString name;
        QStringList lines;  // "key=value" and anything else kept as it was
    };
    Section& section(const QString& name);
    QByteArray text() const;

    QString fileName_;
    std::vector<Section> sections_;
};
