#include "commands/settings_store.h"

#include <QSettings>
#include <QStandardPaths>

namespace cellgrain {

QString SettingsStore::userFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tallowmere.ini");
}

SettingsStore::SettingsStore() : SettingsStore(userFile()) {}

SettingsStore::SettingsStore(const QString& path) {
    if (!path.isEmpty()) settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::valueIn(const QString& section, const QString& key,
                               const QString& fallback) const {
    const QString name = section + '/' + key;
    if (!settings_) return memory_.value(name, fallback);
    settings_->sync();  // pick up changes made by another copy of the program
    return settings_->value(name, fallback).toString();
}

void SettingsStore::setValueIn(const QString& section, const QString& key, const QString& value) {
    const QString name = section + '/' + key;
    if (!settings_) {
        memory_.insert(name, value);
        return;
    }
    settings_->setValue(name, value);
    settings_->sync();
}

QString SettingsStore::fileName() const { return settings_ ? settings_->fileName() : QString(); }

}  // namespace cellgrain
