#include "commands/extract/find_match.h"

#include "host/model/host.h"

namespace cellgrain {

FindMatch::FindMatch(const QString& what)
    : pattern_(u'*' + what.toCaseFolded() + u'*'),
      wildcards_(QStringView(pattern_).mid(1, pattern_.size() - 2).indexOf(u'*') >= 0 ||
                 pattern_.indexOf(u'?') >= 0 || pattern_.indexOf(u'~') >= 0),
      literal_(what, CaseMapping::Fold) {}

bool FindMatch::operator()(QStringView shown) const {
    // Without wildcards the pattern holds the folded text between two runs of anything: the
    // folded shown text holds it.
    if (!wildcards_) return literal_.foundIn(shown);
    if (!mapAscii(shown, CaseMapping::Fold, folded_)) folded_ = shown.toString().toCaseFolded();
    return host::findWildcardMatch(pattern_, folded_);
}

}  // namespace cellgrain
