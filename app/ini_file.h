#pragma once
// A plain ini file in UTF-8: sections of key=value lines. It keeps the order
// of what it read and of what it was given, and everything it does not
// change, and touches the disk only when asked to read or write.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class IniFile {
public:
    explicit IniFile(QString fileName) : fileName_(std::move(fileName)) {}
    const QString& fileName() const { return fileName_; }

    // Reads the file; a missing or unreadable file reads as empty.
    void load();
    // Writes the file, creating it when absent. Returns false when it cannot.
    bool save() const;

    std::optional<QString> value(const QString& section, const QString& key) const;
    void setValue(const QString& section, const QString& key, const QString& value);

private:
    struct Section {
        QString name;
        QStringList lines;  // "key=value" and anything else kept as it was
    };
    Section& section(const QString& name);

    QString fileName_;
    std::vector<Section> sections_;
};
