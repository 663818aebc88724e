#include "commands/command_context.h"

#include "commands/lists/row_list.h"
#include "commands/procedure.h"

namespace cellgrain {

int ResultRule::showTest(int step) const { return world_.showFilename() ? step + 2 : step + 4; }

void ResultRule::append(bool withPath) {
    // The texts set are passed on as they are; those read are read here, each time.
    if (!readRow_) {
        // Without the path the row is passed by reference: no copy of it for each cell.
        if (withPath) {
            world_.results.append(*path_ + ' ' + *row_, *originRef_);
        } else {
            world_.results.append(*row_, *originRef_);
        }
        return;
    }
    const QString text = readRow_();
    world_.results.append(withPath ? *path_ + ' ' + text : text, readOrigin_());
}

int ResultRule::run(int step, Procedure* procedure) {
    // Without the duplicate test the rule is its show-filename branch alone, numbered from first.
    switch (step - base_) {
        case 0:
            return world_.keepDuplicates() ? step + 2 : step + 8;
        case 2:
        case 10:
            return showTest(step);
        case 4:
        case 12:
            if (procedure) procedure->onFailureGoTo(next_);
            append(true);
            return next_;
        case 6:
        case 14:
            if (procedure) procedure->onFailureGoTo(next_);
            append(false);
            return next_;
        case 8:
            return world_.results.containsExact(testText()) ? next_ : step + 2;
        default:
            return next_;  // not reached: holds() admits only the steps above
    }
}

namespace {

void runRule(ResultRule rule, const QString& path, const QString& rowText, const QString& testText,
             const ResultOrigin& origin) {
    rule.set(path, rowText, testText, origin);
    for (int step = rule.first(); step != -1;) step = *rule.handle(step);
}

}  // namespace

void addResult(const CommandWorld& world, const QString& path, const QString& rowText,
               const QString& testText, const ResultOrigin& origin) {
    runRule({world, 0, -1, ResultRule::Duplicates::Tested}, path, rowText, testText, origin);
}

void appendResult(const CommandWorld& world, const QString& path, const QString& rowText,
                  const ResultOrigin& origin) {
    runRule({world, 0, -1, ResultRule::Duplicates::Kept}, path, rowText, rowText, origin);
}

}  // namespace cellgrain
