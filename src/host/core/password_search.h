#pragma once

// Trying passwords on one encrypted workbook. Each try derives a key, which a header may make
// cost up to ten million rounds of a hash; the tries of one workbook together are held to
// kMaxPasswordRounds, so that a long list of passwords, or a header asking for the most rounds,
// costs seconds, not hours. Every try first checks whether the read was asked to stop.

#include <QString>
#include <cstdint>
#include <optional>
#include <span>

#include "host/core/host_error.h"
#include "host/core/read_stop.h"

namespace cellgrain::host {

// The rounds of a hash that deriving the keys of all the passwords tried on one workbook may cost
// together: about 14 seconds of SHA-512 here. Excel's own 100,000 rounds leave room for 400
// passwords, the most a header may ask for (10,000,000) for four.
inline constexpr std::uint64_t kMaxPasswordRounds = 40'000'000;

// The search for the password of the workbook being read on this thread. While one lives, the
// decryptors of every layer of the workbook count their tries against it; without one, each
// decryption counts against a search of its own.
class PasswordSearch {
public:
    PasswordSearch() : previous_(current_) { current_ = this; }
    ~PasswordSearch() { current_ = previous_; }
    PasswordSearch(const PasswordSearch&) = delete;
    PasswordSearch& operator=(const PasswordSearch&) = delete;

    // The search under way on this thread, or null.
    static PasswordSearch* current() { return current_; }

    // Before a try whose key derivation costs `rounds`: throws ReadStopped when the read was asked
    // to stop, and refuses the workbook when the try would take the search past
    // kMaxPasswordRounds (`asked` being the rounds its header asks for, which the refusal names).
    void beforeTry(std::uint64_t rounds, std::uint64_t asked) {
        readStopPoint();
        if (rounds > kMaxPasswordRounds - spent_) {
            throw HostError::tooManyPasswords(asked);
        }
        spent_ += rounds;
    }
    // The rounds the tries cost so far.
    std::uint64_t spent() const { return spent_; }

    // Which of the passwords given opened the workbook (its place among them); none when the
    // default password did, or the workbook isn't encrypted.
    std::optional<std::size_t> found() const { return found_; }
    void setFound(std::size_t index) { found_ = index; }

private:
    static inline thread_local PasswordSearch* current_ = nullptr;
    PasswordSearch* previous_;
    std::uint64_t spent_ = 0;
    std::optional<std::size_t> found_;
};

// Tries `fits` on `byDefault` (unless null), then on each of `passwords` not longer than
// `maxLength`, in order, until one fits; each try costs `rounds`, counted against the thread's
// search (see PasswordSearch::beforeTry, whose refusals it throws). Answers whether one fitted.
template <class Fits>
bool tryPasswords(std::span<const QString> passwords, const QString* byDefault, qsizetype maxLength,
                  std::uint64_t rounds, std::uint64_t asked, Fits&& fits) {
    std::optional<PasswordSearch> own;
    PasswordSearch* search = PasswordSearch::current();
    if (search == nullptr) search = &own.emplace();
    if (byDefault != nullptr) {
        search->beforeTry(rounds, asked);
        if (fits(*byDefault)) return true;
    }
    for (std::size_t k = 0; k < passwords.size(); ++k) {
        if (passwords[k].size() > maxLength) continue;
        search->beforeTry(rounds, asked);
        if (fits(passwords[k])) {
            search->setFound(k);
            return true;
        }
    }
    return false;
}

}  // namespace cellgrain::host
