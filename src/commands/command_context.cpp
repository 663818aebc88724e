#include "commands/command_context.h"

#include "commands/lists/row_list.h"

namespace cellgrain {

void appendResult(CommandContext& ctx, const QString& path, const QString& rowText) {
    ctx.results.append(ctx.showFilename() ? path + ' ' + rowText : rowText);
}

void addResult(CommandContext& ctx, const QString& path, const QString& rowText,
               const QString& testText) {
    if (!ctx.keepDuplicates() && ctx.results.containsExact(testText)) return;
    appendResult(ctx, path, rowText);
}

}  // namespace cellgrain
