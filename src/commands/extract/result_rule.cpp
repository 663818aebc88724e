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
    entry_ = firstOf(layout.added);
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

void addResult(const CommandWorld& world, const QString& path, const QString& rowText,
               const QString& testText, const ResultOrigin& origin) {
    constexpr int kDone = -1;
    // Numbered as a table would number them; nothing here is reported, so no number is shown.
    ResultRule rule(world, ResultRule::withDuplicateTest(100, kDone));
    rule.set(path, rowText, testText, origin);
    for (int step = rule.first(); step != kDone;) step = rule.run(step, nullptr);
}

}  // namespace cellgrain
