/*
 * Keeps settings as text under "section/key" names, in an INI file or, for an empty path, in an
 * in-memory map. The typed reads turn the stored text, or the setting's fallback when the key is
 * absent, into a flag, number or text, and the typed writes store each value back as text. Every
 * read and write syncs the file, so copies of the program running side by side see each other's
 * changes.
 */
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
    // An empty path leaves settings_ null, and every read and write then goes to memory_ without
    // touching the disk.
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
    // Flushed at once, so another copy's next read sees the value.
    settings_->sync();
}

QString SettingsStore::stored(const Setting& setting) const {
    return valueIn(setting.section, setting.key, QString::fromLatin1(setting.fallback));
}

bool SettingsStore::flag(const Setting& setting) const {
    Q_ASSERT(setting.type == SettingType::Flag);
    const QString text = stored(setting).trimmed();
    // Only the exact trimmed text "1" is on; "1.0" and "2" are off.
    if (setting.rule == FlagRule::One) return text == QLatin1String("1");
    bool ok = false;
    // With NumberIsOne, "1.0" is on and "2" is off; with NumberNotZero, "2" and "-1" are on. Text
    // that isn't a number, the empty text included, is off under both rules.
    const double number = text.toDouble(&ok);
    return ok && (setting.rule == FlagRule::NumberIsOne ? number == 1 : number != 0);
}

void SettingsStore::setFlag(const Setting& setting, bool on) {
    Q_ASSERT(setting.type == SettingType::Flag);
    // Written as "1" or "0", which every rule reads back as the same flag.
    setValueIn(setting.section, setting.key, on ? QStringLiteral("1") : QStringLiteral("0"));
}

std::optional<int> SettingsStore::number(const Setting& setting) const {
    Q_ASSERT(setting.type == SettingType::Number);
    bool ok = false;
    // Surrounding spaces are trimmed; empty text or text like "12.5" gives nullopt.
    const int number = stored(setting).trimmed().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

void SettingsStore::setNumber(const Setting& setting, int number) {
    Q_ASSERT(setting.type == SettingType::Number);
    setValueIn(setting.section, setting.key, QString::number(number));
}

QString SettingsStore::text(const Setting& setting) const {
    Q_ASSERT(setting.type == SettingType::Text);
    return stored(setting);
}

void SettingsStore::setText(const Setting& setting, const QString& text) {
    Q_ASSERT(setting.type == SettingType::Text);
    setValueIn(setting.section, setting.key, text);
}

// Empty for the in-memory store.
QString SettingsStore::fileName() const { return settings_ ? settings_->fileName() : QString(); }

}  // namespace cellgrain
