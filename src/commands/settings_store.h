#pragma once

#include <QMap>
#include <QString>
#include <memory>

class QSettings;

namespace cellgrain {

// The per-user settings store: text values by section and key, kept in
// "$XDG_CONFIG_HOME/Tallowmere.ini" (INI groups are the sections). Values are written through at
// once, as the user edits; the program keeps no copy of them. A missing or unreadable file means
// every key is absent.
class SettingsStore {
public:
    // The user's store, "$XDG_CONFIG_HOME/Tallowmere.ini".
    SettingsStore();
    // The store in the INI file `path`; with an empty path, a store that keeps its values in
    // memory and never touches a file (the command-line companion, the benchmarks).
    explicit SettingsStore(const QString& path);
    ~SettingsStore();

    static QString userFile();

    static constexpr const char* kSection = "Cellgrain";

    QString valueIn(const QString& section, const QString& key, const QString& fallback = {}) const;
    void setValueIn(const QString& section, const QString& key, const QString& value);

    // A key of the "Cellgrain" section.
    QString value(const QString& key, const QString& fallback = {}) const {
        return valueIn(kSection, key, fallback);
    }
    void setValue(const QString& key, const QString& text) { setValueIn(kSection, key, text); }

    QString fileName() const;

private:
    std::unique_ptr<QSettings> settings_;  // null when kept in memory
    QMap<QString, QString> memory_;
};

}  // namespace cellgrain
