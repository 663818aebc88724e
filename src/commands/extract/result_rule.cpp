#include "commands/extract/result_rule.h"

#include <algorithm>

#include "commands/command_world.h"
#include "commands/lists/row_list.h"
#include "commands/procedure.h"

namespace cellgrain {

void ResultRule::append(bool withPath) {
    // The texts set are passed on as they are; those read are read here, each time.
    if (!readRow_) {
        // Without the path the row is passed by reference: no copy of it for each cell.
        if (withPath) {
            world_.results.append(*path_ + ' ' + *row_, *originRef_);
        } else if (testHashKnown_ && row_ == test_) {
            world_.results.append(*row_, *originRef_, testHash_);
        } else {
            world_.results.append(*row_, *originRef_);
        }
        return;
    }
    const QString text = readRow_();
    world_.results.append(withPath ? *path_ + ' ' + text : text, readOrigin_());
}

ResultRule::ResultRule(const CommandWorld& world, const Layout& layout)
    : world_(world), steps_(layout) {
    const auto entry = [](const Branch& branch) {
        return branch.testEmpty ? branch.testEmpty : branch.testShowFilename;
    };
    entry_ = entry(layout.added);
    first_ = last_ = entry_;
    for (const int step :
         {layout.testKeepDuplicates, layout.testDuplicate, layout.kept.testEmpty,
          layout.kept.testShowFilename, layout.kept.appendWithPath, layout.kept.append,
          layout.added.testEmpty, layout.added.testShowFilename, layout.added.appendWithPath,
          layout.added.append}) {
        if (step == 0) continue;
        first_ = std::min(first_, step);
        last_ = std::max(last_, step);
    }
}

std::optional<int> ResultRule::runBranch(const Branch& branch, int step, Procedure* procedure) {
    if (step == branch.testEmpty && step != 0) {
        return (readRow_ ? readRow_() : *row_).isEmpty() ? steps_.next : branch.testShowFilename;
    }
    if (step == branch.testShowFilename) {
        return world_.showFilename() ? branch.appendWithPath : branch.append;
    }
    if (step != branch.appendWithPath && step != branch.append) return std::nullopt;
    if (procedure) procedure->onFailureGoTo(steps_.next);
    append(step == branch.appendWithPath);
    return steps_.next;
}

int ResultRule::run(int step, Procedure* procedure) {
    // The branch that adds comes first: it is the whole rule of the commands that add every value.
    if (const auto next = runBranch(steps_.added, step, procedure)) return *next;
    if (step == steps_.testKeepDuplicates) {
        if (!world_.keepDuplicates()) return steps_.testDuplicate;
        return steps_.kept.testEmpty ? steps_.kept.testEmpty : steps_.kept.testShowFilename;
    }
    if (step == steps_.testDuplicate) {
        const bool listed = testHashKnown_ ? world_.results.containsExact(*test_, testHash_)
                                           : world_.results.containsExact(testText());
        return listed ? steps_.next : entry_;
    }
    if (const auto next = runBranch(steps_.kept, step, procedure)) return *next;
    return steps_.next;  // not reached: holds() admits only the steps above
}

void addResult(const CommandWorld& world, const QString& path, const QString& rowText,
               const QString& testText, const ResultOrigin& origin) {
    constexpr int kDone = -1;
    // Numbered as a table would number them; nothing here is reported, so no number is shown.
    ResultRule rule(world, ResultRule::withDuplicateTest(100, kDone));
    rule.set(path, rowText, testText, origin);
    for (int step = rule.first(); step != kDone;) step = rule.run(step, nullptr);
}

}  // namespace cellgrain
