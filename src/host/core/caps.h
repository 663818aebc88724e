#pragma once

// Caps on what a reader accepts before allocating, whatever a file claims, and the one rule by
// which every reader holds to them.

#include <QString>
#include <cstdint>
#include <memory>
#include <utility>

#include "host/core/host_error.h"

namespace cellgrain::host {

// Held low enough that a workbook at its caps stays well under a gigabyte of memory (a cell takes
// 16 bytes, a string some 60), and high enough for a sheet of millions of distinct cells: the
// tallest sheet there is (1,048,576 rows) thirty columns wide.
constexpr std::size_t kMaxCellsPerWorkbook = 32'000'000;
constexpr std::size_t kMaxStrings = 8'000'000;
constexpr std::size_t kMaxSheets = 10'000;
// Cell formats a style sheet may list; workbooks use a few hundred at most.
constexpr std::size_t kMaxCellFormats = 1'000'000;

inline QString cellFormatsCapDetail() {
    return QString("the style sheet lists more than %1 cell formats").arg(kMaxCellFormats);
}

// A count may reach its cap; whatever would take it past is refused as too large. `count` is the
// total with the addition about to be made; `detail` words the refusal and is called only then, so
// that a check made for every cell costs one comparison.
template <typename Detail>
inline void checkCap(std::uint64_t count, std::uint64_t cap, const Detail& detail) {
    if (count > cap) [[unlikely]] {
        throw HostError(HostError::Kind::TooLarge, detail());
    }
}

// What one workbook holds a cap on, whatever its format. Each is refused in the same words by
// every reader: "the workbook has more than 10000 sheets".
enum class WorkbookCap { Sheets, Strings, Cells };

constexpr std::uint64_t capOf(WorkbookCap what) {
    return what == WorkbookCap::Sheets    ? kMaxSheets
           : what == WorkbookCap::Strings ? kMaxStrings
                                          : kMaxCellsPerWorkbook;
}

// The words of the refusal when a workbook holds more than its cap of `what`.
QString workbookCapDetail(WorkbookCap what);

inline void checkCap(WorkbookCap what, std::uint64_t count) {
    checkCap(count, capOf(what), [what] { return workbookCapDetail(what); });
}

// The memory one workbook may take while it is read and held: the parts read whole, each piece a
// part inflates to as it is produced, its strings (a text being gathered counts before it is
// added) and, in the Office Open XML and OpenDocument readers, its cells. Held so that a workbook
// at the budget stays well under a gigabyte with what is not counted (code, the allocator's
// slack), and high enough for a real workbook of millions of cells and some hundreds of MB of
// text; a package that inflates to more, from however few bytes, is refused instead of taking
// the machine's memory.
constexpr std::uint64_t kMaxWorkbookMemory = 640ull << 20;

// What a string in the pool costs besides its UTF-16 text: the QString, its header and the
// allocator's share.
constexpr std::uint64_t kStringOverhead = 48;

// Learns what the budgets made on a thread hold as they are charged and given back, so that a
// caller reading several workbooks at once can weigh their readings together and hold one back
// while memory is short. Set for a thread by a MemoryGauge::Scope; a budget made while a scope
// lives reports to its gauge for the whole of its own life, from whatever thread, in steps of
// about kGaugeStep bytes (one report per 16-byte cell would cost more than the cell).
class MemoryGauge {
public:
    static constexpr std::uint64_t kGaugeStep = std::uint64_t(1) << 20;

    virtual ~MemoryGauge() = default;
    // `bytes` more are held, or about to be taken. May wait before it returns (it is called
    // outside every lock of the host's); throws nothing.
    virtual void grew(std::uint64_t bytes) noexcept = 0;
    // `bytes` reported before are given back.
    virtual void shrank(std::uint64_t bytes) noexcept = 0;

    class Scope {
    public:
        explicit Scope(std::shared_ptr<MemoryGauge> gauge)
            : gauge_(std::move(gauge)), previous_(current) {
            current = &gauge_;
        }
        ~Scope() { current = previous_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        // The gauge of the innermost scope on this thread, or null.
        static inline thread_local const std::shared_ptr<MemoryGauge>* current = nullptr;

    private:
        std::shared_ptr<MemoryGauge> gauge_;
        const std::shared_ptr<MemoryGauge>* previous_;
    };
};

// The bytes a workbook's reading holds, kept to a limit. One per workbook, shared by its
// container and its readers; not for use by two threads at once.
class MemoryBudget {
public:
    // The limit of a budget that only counts: the formats whose readers hold to no limit still
    // tell a gauge what they hold.
    static constexpr std::uint64_t kNoLimit = ~std::uint64_t(0);

    explicit MemoryBudget(std::uint64_t limit = kMaxWorkbookMemory) : limit_(limit) {
        if (MemoryGauge::Scope::current != nullptr) gauge_ = *MemoryGauge::Scope::current;
        if (gauge_) nextReport_ = MemoryGauge::kGaugeStep;
    }
    ~MemoryBudget() {
        if (gauge_ && reported_ > 0) gauge_->shrank(reported_);
    }
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // Counts `bytes` more; throws TooLarge when that would take the total past the limit.
    void charge(std::uint64_t bytes) {
        if (bytes > limit_ - used_) [[unlikely]] {
            refuse();
        }
        used_ += bytes;
        if (used_ + noted_ >= nextReport_) [[unlikely]] {
            report();
        }
    }
    // Throws as charge() would, without counting: for memory about to be taken.
    void checkRoom(std::uint64_t bytes) const {
        if (bytes > limit_ - used_) [[unlikely]] {
            refuse();
        }
    }
    // Gives back bytes charged before, when what they held is freed.
    void release(std::uint64_t bytes) {
        used_ -= bytes < used_ ? bytes : used_;
        if (gauge_) report();
    }
    // Counts `bytes` that the workbook holds apart from the limit (the cells of the readers that
    // hold none to it): only the gauge learns of them.
    void note(std::uint64_t bytes) {
        noted_ += bytes;
        if (used_ + noted_ >= nextReport_) [[unlikely]] {
            report();
        }
    }
    std::uint64_t used() const { return used_; }
    std::uint64_t limit() const { return limit_; }
    // Stops telling the gauge, which hears that everything it was told of is given back: for a
    // budget that outlives the reading its gauge watched (a workbook whose sheets are read
    // later), so that it never reports where the gauge's owner is not ready for it.
    void leaveGauge() {
        if (gauge_ && reported_ > 0) gauge_->shrank(reported_);
        gauge_.reset();
        reported_ = 0;
        nextReport_ = ~std::uint64_t(0);
    }
    // Tells `gauge`, from now on, how far what is held moves from what it holds now.
    void watchBy(std::shared_ptr<MemoryGauge> gauge) {
        gauge_ = std::move(gauge);
        reported_ = used_ + noted_;
        nextReport_ = reported_ + MemoryGauge::kGaugeStep;
    }

    // Charges `bytes` for as long as it lives, as a buffer's owner holds it.
    class Hold {
    public:
        Hold() = default;
        Hold(MemoryBudget& budget, std::uint64_t bytes) : budget_(&budget), bytes_(bytes) {
            budget.charge(bytes);
        }
        Hold(Hold&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) {
            other.budget_ = nullptr;
        }
        Hold& operator=(Hold&& other) noexcept {
            if (this != &other) {
                reset();
                budget_ = other.budget_;
                bytes_ = other.bytes_;
                other.budget_ = nullptr;
            }
            return *this;
        }
        ~Hold() { reset(); }
        void reset() {
            if (budget_ != nullptr) budget_->release(bytes_);
            budget_ = nullptr;
        }

    private:
        MemoryBudget* budget_ = nullptr;
        std::uint64_t bytes_ = 0;
    };

private:
    [[noreturn]] void refuse() const;
    // Tells the gauge how far what is held moved since the last report, once that is a step or
    // more, or the whole of it back when nothing is held any more.
    void report();

    std::uint64_t limit_;
    std::uint64_t used_ = 0;
    std::uint64_t noted_ = 0;
    std::shared_ptr<MemoryGauge> gauge_;
    std::uint64_t reported_ = 0;
    // What held must reach before charge() reports again: never, without a gauge.
    std::uint64_t nextReport_ = ~std::uint64_t(0);
};

}  // namespace cellgrain::host
