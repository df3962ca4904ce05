#include "ini_prop_storage.h"

#include "ini_file.h"

void IniPropStorage::restore() const
{
    if (iniFileName_.isEmpty())
        return;
    IniFile file(iniFileName_);
    file.load();
    for (const auto& property : properties_) {
        const auto text = file.value(iniSection_, property.key);
        bool ok = false;
        const int value = text ? text->trimmed().toInt(&ok) : 0;
        if (ok)
            property.write(value);
    }
}

void IniPropStorage::save() const
{
    if (iniFileName_.isEmpty())
        return;
    // A new file of the stored values alone: what else the old one held,
    // by hand, from another program or as junk, is not carried along, so
    // the file is never larger than what this writes.
    IniFile file(iniFileName_);
    for (const auto& property : properties_)
        file.setValue(iniSection_, property.key, QString::number(property.read()));
    file.save();
}
