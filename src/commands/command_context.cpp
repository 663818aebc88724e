#include "commands/command_context.h"

#include "commands/lists/row_list.h"
#include "commands/procedure.h"

namespace cellgrain {

int ResultRule::showTest(int step) const { return world_.showFilename() ? step + 2 : step + 4; }

void ResultRule::append(bool withPath) {
    // The texts set are passed on as they are; those read are read here, each time.
    if (!readRow_) {
        world_.results.append(withPath ? path_ + ' ' + rowText_ : rowText_, origin_);
        return;
    }
    const QString text = readRow_();
    world_.results.append(withPath ? path_ + ' ' + text : text, readOrigin_());
}

std::optional<int> ResultRule::handle(int step, Procedure* procedure) {
    // Without the duplicate test the rule is its show-filename branch alone, numbered from first.
    const int base = tested_ ? first_ : first_ - 2;
    const int last = tested_ ? first_ + 14 : first_ + 4;
    if (step < first_ || step > last || (step - first_) % 2 != 0) return std::nullopt;
    switch (step - base) {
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
            return std::nullopt;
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
