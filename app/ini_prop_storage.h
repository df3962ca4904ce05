#pragma once
// Keeps a few integer properties of a window and its children in an ini
// file between runs: restored after the window is built, saved on close.

#include <QString>

#include <functional>
#include <vector>

class IniPropStorage {
public:
    struct Property {
        QString key;  // component name, '_', property name: "Form1_Height"
        std::function<int()> read;
        std::function<void(int)> write;
    };

    const QString& iniFileName() const { return iniFileName_; }
    void setIniFileName(QString name) { iniFileName_ = std::move(name); }
    const QString& iniSection() const { return iniSection_; }
    void setIniSection(QString section) { iniSection_ = std::move(section); }
    // Kept in this order, which is the order of the file.
    void addProperty(Property property) { properties_.push_back(std::move(property)); }

    // Applies every stored value that reads as an integer; a missing file,
    // key or unreadable value leaves the property as it is.
    void restore() const;
    // Writes every value, and nothing else, as the whole file; a failure
    // is said on stderr (by the file) and does not hold up the closing
    // window.
    void save() const;

private:
    QString iniFileName_;
    QString iniSection_;
    std::vector<Property> properties_;
};
