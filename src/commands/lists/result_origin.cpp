/*
 * Turns a result's origin into the cell address and hover text the results list shows, and keeps
 * the sources that results rows point into. sourceOf, called as rows arrive, adds a source only
 * when file, sheet or match differs from the last one; file, sheet and match read a source back by
 * the number it returned.
 */
#include "commands/lists/result_origin.h"

#include "commands/lists/text_store.h"
#include "host/model/host.h"

namespace cellgrain {

QString ResultOrigin::cell() const {
    if (row == kNoCell || column == kNoCell) return {};
    // Row is 0-based, so row 0 is shown as 1.
    return host::columnName(column) + QString::number(qulonglong(row) + 1);
}

QString ResultOrigin::describe() const {
    if (!isKnown()) return {};
    const QString where = cell();
    if (sheet.isEmpty()) return file;
    return sheet + (where.isEmpty() ? QString() : '!' + where) + QStringLiteral(" in ") + file;
}

namespace {
const QString kNoText;
}

std::uint32_t OriginTable::sourceOf(const ResultOrigin& origin) {
    if (!origin.isKnown()) return kNoSource;
    if (sources_.empty() || !sameText(sources_.back().first, origin.file) ||
        !sameText(sources_.back().second, origin.sheet) ||
        !sameText(matches_.back(), origin.match)) {
        sources_.emplace_back(origin.file, origin.sheet);
        matches_.push_back(origin.match);
        // Counted per added source, so hasMatches stays true until clear().
        if (!origin.match.isEmpty()) ++matchedSources_;
    }
    return static_cast<std::uint32_t>(sources_.size() - 1);
}

const QString& OriginTable::file(std::uint32_t source) const {
    return source == kNoSource ? kNoText : sources_[source].first;
}

const QString& OriginTable::sheet(std::uint32_t source) const {
    return source == kNoSource ? kNoText : sources_[source].second;
}

const QString& OriginTable::match(std::uint32_t source) const {
    return source == kNoSource ? kNoText : matches_[source];
}

}  // namespace cellgrain
