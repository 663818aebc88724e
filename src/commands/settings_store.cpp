#include "commands/settings_store.h"

#include <QSettings>
#include <QStandardPaths>

namespace cellgrain {

SettingsStore::SettingsStore()
    : settings_(std::make_unique<QSettings>(
          QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
              QStringLiteral("/Tallowmere.ini"),
          QSettings::IniFormat)) {}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::valueIn(const QString& section, const QString& key,
                               const QString& fallback) const {
    settings_->sync();  // pick up changes made by another copy of the program
    return settings_->value(section + '/' + key, fallback).toString();
}

void SettingsStore::setValueIn(const QString& section, const QString& key, const QString& value) {
    settings_->setValue(section + '/' + key, value);
    settings_->sync();
}

QString SettingsStore::fileName() const { return settings_->fileName(); }

}  // namespace cellgrain
