#pragma once

#include <QSet>
#include <QString>
#include <mutex>
#include <vector>

namespace cellgrain::host {

// The passwords of encrypted workbooks that the person gave during this session, tried in the
// order given on every workbook the default password doesn't open, the one that opened the
// workbook read last first. Held in memory only: nothing here is ever written to the settings, a
// log or a file. Shared by the threads that read ahead.
class PasswordList {
public:
    // Adds `password` after those given before, unless it is there already. Constant time, so
    // that a list of a million passwords is taken in moments.
    void add(const QString& password) {
        const std::lock_guard lock(mutex_);
        if (known_.contains(password)) return;
        known_.insert(password);
        passwords_.push_back(password);
    }
    // The passwords in the order to try them: the one that opened a workbook last, then the
    // others in the order given.
    std::vector<QString> passwords() const {
        const std::lock_guard lock(mutex_);
        std::vector<QString> ordered;
        ordered.reserve(passwords_.size());
        if (opened_ < passwords_.size()) ordered.push_back(passwords_[opened_]);
        for (std::size_t k = 0; k < passwords_.size(); ++k) {
            if (k != opened_) ordered.push_back(passwords_[k]);
        }
        return ordered;
    }
    // Tells that `password`, one of the list, opened a workbook: the next ones try it first.
    void opened(const QString& password) {
        const std::lock_guard lock(mutex_);
        if (opened_ < passwords_.size() && passwords_[opened_] == password) return;
        for (std::size_t k = 0; k < passwords_.size(); ++k) {
            if (passwords_[k] == password) {
                opened_ = k;
                return;
            }
        }
    }

private:
    mutable std::mutex mutex_;
    std::vector<QString> passwords_;
    QSet<QString> known_;
    std::size_t opened_ = static_cast<std::size_t>(-1);  // none yet
};

}  // namespace cellgrain::host
