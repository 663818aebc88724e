#pragma once

#include <QString>
#include <mutex>
#include <vector>

namespace cellgrain::host {

// The passwords of encrypted workbooks that the person gave during this session, tried in the
// order given on every workbook the default password doesn't open. Held in memory only: nothing
// here is ever written to the settings, a log or a file. Shared by the threads that read ahead.
class PasswordList {
public:
    // Adds `password` after those given before, unless it is there already.
    void add(const QString& password) {
        const std::lock_guard lock(mutex_);
        for (const QString& known : passwords_) {
            if (known == password) return;
        }
        passwords_.push_back(password);
    }
    std::vector<QString> passwords() const {
        const std::lock_guard lock(mutex_);
        return passwords_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<QString> passwords_;
};

}  // namespace cellgrain::host
