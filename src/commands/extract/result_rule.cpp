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
    // Filed from the last in precedence to the first, so that of two actions given the same
    // step the first wins: the added branch, then the duplicate test, then the kept branch.
    actions_.resize(static_cast<std::size_t>((last_ - first_) / 2 + 1));
    fileBranch(steps_.kept);
    fileStep(steps_.testDuplicate, Action::TestDuplicate);
    fileStep(steps_.testKeepDuplicates, Action::TestKeepDuplicates);
    fileBranch(steps_.added);
}

void ResultRule::fileBranch(const Branch& branch) {
    fileStep(branch.append, Action::Append, &branch);
    fileStep(branch.appendWithPath, Action::AppendWithPath, &branch);
    fileStep(branch.testShowFilename, Action::TestShowFilename, &branch);
    fileStep(branch.testEmpty, Action::TestEmpty, &branch);
}

void ResultRule::fileStep(int step, Action action, const Branch* branch) {
    if (step == 0 || !holds(step)) return;
    StepAction& at = actions_[static_cast<std::size_t>((step - first_) / 2)];
    at.action = action;
    at.branch = branch;
}

int ResultRule::run(int step, Procedure* procedure) {
    if (!holds(step)) return steps_.next;
    const StepAction& at = actions_[static_cast<std::size_t>((step - first_) / 2)];
    switch (at.action) {
        case Action::TestKeepDuplicates:
            if (!world_.keepDuplicates()) return steps_.testDuplicate;
            return steps_.kept.testEmpty ? steps_.kept.testEmpty : steps_.kept.testShowFilename;
        case Action::TestDuplicate: {
            const bool listed = testHashKnown_ ? world_.results.containsExact(*test_, testHash_)
                                               : world_.results.containsExact(testText());
            return listed ? steps_.next : entry_;
        }
        case Action::TestEmpty:
            return (readRow_ ? readRow_() : *row_).isEmpty() ? steps_.next
                                                             : at.branch->testShowFilename;
        case Action::TestShowFilename:
            return world_.showFilename() ? at.branch->appendWithPath : at.branch->append;
        case Action::AppendWithPath:
        case Action::Append:
            if (procedure) procedure->onFailureGoTo(steps_.next);
            append(at.action == Action::AppendWithPath);
            return steps_.next;
        case Action::None:
            break;
    }
    return steps_.next;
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
