#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "commands/command_world.h"
#include "commands/lists/row_list.h"
#include "commands/procedure.h"
#include "commands/step_table.h"

namespace cellgrain {

struct CommandWorld;
class Procedure;

// The rule of adding a result, as steps of a command's table. With the duplicate test:
//   testKeepDuplicates   "Keep duplicate results" checked: on to the kept branch, else
//                        testDuplicate
//   testDuplicate        some row's whole text equals the test text: on to `next`, else the
//                        added branch
//   each branch          (testEmpty: the row's text is empty: on to `next`), then
//                        testShowFilename: append the row with the path, or without it
// Without it (commands that add every value), only the added branch. An append, or a failing
// append, goes on with `next`.
class ResultRule {
public:
    // The steps of one branch: whether "Show filename next to results" is checked, and the two
    // appends it chooses between.
    struct Branch {
        int testEmpty = 0;
        int testShowFilename = 0;
        int appendWithPath = 0;
        int append = 0;

        friend constexpr bool operator==(const Branch&, const Branch&) = default;
    };
    // The rule's steps as a command's table numbers them; those of the duplicate test are 0
    // without it.
    struct Layout {
        int testKeepDuplicates = 0;
        Branch kept;
        int testDuplicate = 0;
        Branch added;
        int next = 0;  // the command's step after the rule

        friend constexpr bool operator==(const Layout&, const Layout&) = default;
    };

    // The layout of a command whose enumeration `Step` names the rule's steps: kTestShowFilename,
    // kAppendWithPath and kAppend, with kTestEmpty where the added branch tests for an empty
    // text; with the duplicate test also kTestKeepDuplicates, kTestDuplicate and the kept
    // branch's kTestShowFilenameKept, kAppendKeptWithPath and kAppendKept (and kTestEmptyKept).
    // `next` is the command's step after the rule.
    template <typename Step>
    static constexpr Layout named(Step next) {
        Layout s{};
        if constexpr (requires { Step::kTestKeepDuplicates; }) {
            s.testKeepDuplicates = Step::kTestKeepDuplicates;
            if constexpr (requires { Step::kTestEmptyKept; }) {
                s.kept.testEmpty = Step::kTestEmptyKept;
            }
            s.kept.testShowFilename = Step::kTestShowFilenameKept;
            s.kept.appendWithPath = Step::kAppendKeptWithPath;
            s.kept.append = Step::kAppendKept;
            s.testDuplicate = Step::kTestDuplicate;
        }
        if constexpr (requires { Step::kTestEmpty; }) s.added.testEmpty = Step::kTestEmpty;
        s.added.testShowFilename = Step::kTestShowFilename;
        s.added.appendWithPath = Step::kAppendWithPath;
        s.added.append = Step::kAppend;
        s.next = next;
        return s;
    }

    // Whether `steps`, a command's layout of the rule written from the names of its table
    // `table`, can be run by the rule: its steps one after another in the table with no other
    // step among them, the duplicate test (when there is one) first, and its next step one of the
    // table's.
    template <typename Table>
    static constexpr bool fits(const Table& table, const Layout& steps) {
        const Layout& s = steps;
        for (const int step : {s.kept.testEmpty, s.kept.testShowFilename, s.kept.appendWithPath,
                               s.kept.append, s.testDuplicate, s.added.testEmpty,
                               s.added.testShowFilename, s.added.appendWithPath, s.added.append}) {
            if (step != 0 && step < s.testKeepDuplicates) return false;
        }
        return (s.testKeepDuplicates == 0) == (s.testDuplicate == 0) &&
               step_table::formARun(
                   table, {s.testKeepDuplicates, s.kept.testEmpty, s.kept.testShowFilename,
                           s.kept.appendWithPath, s.kept.append, s.testDuplicate, s.added.testEmpty,
                           s.added.testShowFilename, s.added.appendWithPath, s.added.append}) &&
               step_table::holdsAll(table, {s.next});
    }

    // The rule with the duplicate test, its steps numbered in order from `first`.
    static constexpr Layout withDuplicateTest(int first, int next) {
        return {.testKeepDuplicates = first,
                .kept = {0, first + 2, first + 4, first + 6},
                .testDuplicate = first + 8,
                .added = {0, first + 10, first + 12, first + 14},
                .next = next};
    }
    // The rule without it, numbered from `first`.
    static constexpr Layout withoutDuplicateTest(int first, int next) {
        return {.testKeepDuplicates = 0,
                .kept = {},
                .testDuplicate = 0,
                .added = {0, first, first + 2, first + 4},
                .next = next};
    }

    ResultRule(const CommandWorld& world, const Layout& layout);
    // The rule refers to its own texts, so it stays where it was made.
    ResultRule(const ResultRule&) = delete;
    ResultRule& operator=(const ResultRule&) = delete;

    // What the next run of the rule adds: the row's text, the text the duplicate test asks for
    // (the bare extracted text, before any prefix of the command's own), and where it came from.
    void set(const QString& path, QString rowText, QString testText, ResultOrigin origin = {}) {
        pathText_ = path;
        rowText_ = std::move(rowText);
        testText_ = std::move(testText);
        origin_ = std::move(origin);
        refer(pathText_, rowText_, testText_, origin_);
    }
    // The same without copies: the rule's steps read the texts and the origin where they stand,
    // so they must stay unchanged until the rule has run (a command's loop over many cells keeps
    // them beside the loop).
    void refer(const QString& path, const QString& rowText, const QString& testText,
               const ResultOrigin& origin) {
        path_ = &path;
        row_ = &rowText;
        test_ = &testText;
        originRef_ = &origin;
        testHashKnown_ = false;
        if (readRow_) {
            readRow_ = readTest_ = nullptr;
            readOrigin_ = nullptr;
        }
    }
    // After refer(): the test text's hash for the exact-text test (TextIndex::hashOf), worked
    // out ahead by a caller that has many texts to add, so that the test and the append don't
    // work it out again. Until the next refer() or set().
    void knowTestHash(std::uint32_t hash) {
        testHash_ = hash;
        testHashKnown_ = !readTest_;
    }
    // The same with texts read only by the steps that use them, each time they use them, so
    // that a text that can't be read fails those steps.
    void setRead(const QString& path, std::function<QString()> rowText,
                 std::function<QString()> testText, std::function<ResultOrigin()> origin) {
        pathText_ = path;
        path_ = &pathText_;
        readRow_ = std::move(rowText);
        readTest_ = std::move(testText);
        readOrigin_ = std::move(origin);
        testHashKnown_ = false;
    }

    // The rule's first step, where a command hands a result to it.
    int first() const { return steps_.testKeepDuplicates ? steps_.testKeepDuplicates : entry_; }
    // Whether `step` is one of the rule's (they lie between its first and last, two apart).
    bool holds(int step) const {
        return step >= first_ && step <= last_ && (step - first_) % 2 == 0;
    }
    // Runs the rule's step `step`, answering the next one; nothing when `step` isn't the rule's.
    std::optional<int> handle(int step, Procedure* procedure = nullptr) {
        if (!holds(step)) return std::nullopt;
        return run(step, procedure);
    }
    // Runs step `step`, one the rule holds, answering the next one.
    int run(int step, Procedure* procedure) {
        const auto answer = [](int) { return false; };
        return through(step, procedure, answer);
    }
    // Runs step `step`, one the rule holds, and the rule's steps it leads to in the same call:
    // `begin(next)` is asked before each of them and begins it (see Procedure::enter), or
    // answers false for through() to answer `next` instead of running it. Answers the first step
    // past the rule's otherwise, as run() would, step by step.
    template <typename Begin>
    int through(int step, Procedure* procedure, const Begin& begin);

private:
    // The steps of `branch` from `step`, one of them, on; see through().
    template <typename Begin>
    int branchFrom(const Branch& branch, int step, Procedure* procedure, const Begin& begin);
    static bool inBranch(const Branch& branch, int step) {
        return step != 0 && (step == branch.testEmpty || step == branch.testShowFilename ||
                             step == branch.appendWithPath || step == branch.append);
    }
    static int firstOf(const Branch& branch) {
        return branch.testEmpty ? branch.testEmpty : branch.testShowFilename;
    }
    // Whether some row's whole text equals the test text.
    bool listed() const {
        return testHashKnown_ ? world_.results.containsExact(*test_, testHash_)
                              : world_.results.containsExact(testText());
    }
    // Appends the row, with the workbook path and one blank before its text when `withPath`.
    void append(bool withPath);
    QString testText() const { return readTest_ ? readTest_() : *test_; }

    const CommandWorld& world_;
    Layout steps_;
    int first_, last_;  // the rule's lowest and highest step
    int entry_;         // the first step of the added branch
    // What the rule adds: set() points these at the rule's own copies, refer() elsewhere.
    const QString* path_ = &pathText_;
    const QString* row_ = &rowText_;
    const QString* test_ = &testText_;
    const ResultOrigin* originRef_ = &origin_;
    QString pathText_, rowText_, testText_;
    ResultOrigin origin_;
    std::function<QString()> readRow_, readTest_;
    std::function<ResultOrigin()> readOrigin_;
    std::uint32_t testHash_ = 0;
    bool testHashKnown_ = false;
};

// Adds one result by the rule above, outside a step table: unless duplicates are kept, nothing is
// added when a row's whole text already equals `testText`; the row is `rowText`, after the
// workbook path and one blank when file names are shown. Both options are read at this moment.
void addResult(const CommandWorld& world, const QString& path, const QString& rowText,
               const QString& testText, const ResultOrigin& origin = {});

// The rule's steps follow one another as its table reads: each test answers where it goes on,
// and a step a test leads to is run here when `begin` lets it.
template <typename Begin>
int ResultRule::through(int step, Procedure* procedure, const Begin& begin) {
    if (step == steps_.testKeepDuplicates && step != 0) {
        if (world_.keepDuplicates()) {
            const int next = firstOf(steps_.kept);
            return begin(next) ? branchFrom(steps_.kept, next, procedure, begin) : next;
        }
        if (!begin(steps_.testDuplicate)) return steps_.testDuplicate;
        step = steps_.testDuplicate;
    }
    if (step == steps_.testDuplicate && step != 0) {
        if (listed()) return steps_.next;
        return begin(entry_) ? branchFrom(steps_.added, entry_, procedure, begin) : entry_;
    }
    if (inBranch(steps_.kept, step)) return branchFrom(steps_.kept, step, procedure, begin);
    return branchFrom(steps_.added, step, procedure, begin);
}

template <typename Begin>
int ResultRule::branchFrom(const Branch& branch, int step, Procedure* procedure,
                           const Begin& begin) {
    if (step == branch.testEmpty && step != 0) {
        if ((readRow_ ? readRow_() : *row_).isEmpty()) return steps_.next;
        step = branch.testShowFilename;
        if (!begin(step)) return step;
    }
    if (step == branch.testShowFilename) {
        step = world_.showFilename() ? branch.appendWithPath : branch.append;
        if (!begin(step)) return step;
    }
    // A number between the rule's steps that is none of them does nothing.
    if (step != branch.appendWithPath && step != branch.append) return steps_.next;
    if (procedure) procedure->onFailureGoTo(steps_.next);
    append(step == branch.appendWithPath);
    return steps_.next;
}

}  // namespace cellgrain
