#pragma once

#include <QMap>
#include <QString>
#include <memory>
#include <optional>

class QSettings;

namespace cellgrain {

// What a setting holds, and so how its stored text reads.
enum class SettingType {
    Flag,    // on or off, written "1" or "0"
    Number,  // a whole number, written in decimal
    Text,    // any text, read and written as it is
};

// How a flag's stored text reads as on, white space around it aside. Each flag keeps the rule it
// has always been read by, so that a value typed into the file by hand or written by an older
// copy reads as it did.
enum class FlagRule {
    One,            // the text "1" ("1.0" and "01" are off)
    NumberIsOne,    // a decimal number equal to one ("1", "1.0", "+1", "1e0")
    NumberNotZero,  // a decimal number other than zero ("1", "2", "-0.5")
};

// One setting of a window: where it is kept, the text it reads as when absent, and its type
// (see window_settings.h for every one).
struct Setting {
    const char* section;
    const char* key;
    const char* fallback;
    SettingType type;
    FlagRule rule = FlagRule::One;  // for a flag
};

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

    // Typed reads and writes of a setting of its type.
    bool flag(const Setting& setting) const;
    void setFlag(const Setting& setting, bool on);
    // None when the stored text is no whole number (an absent number included).
    std::optional<int> number(const Setting& setting) const;
    void setNumber(const Setting& setting, int number);
    QString text(const Setting& setting) const;
    void setText(const Setting& setting, const QString& text);

    QString fileName() const;

private:
    // The text stored for `setting`, or its fallback when absent.
    QString stored(const Setting& setting) const;

    std::unique_ptr<QSettings> settings_;  // null when kept in memory
    QMap<QString, QString> memory_;
};

}  // namespace cellgrain
