#pragma once

#include <QString>

#include "commands/extract/case_blind_search.h"

namespace cellgrain {

// Whether a cell showing `shown` is one the host's Find (and FindNext) for `what` stops at: its
// shown text holds `what`, letter case folded, with "*" any run of characters, "?" any one and
// "~" taking the next character literally.
class FindMatch {
public:
    explicit FindMatch(const QString& what);
    bool operator()(QStringView shown) const;

private:
    QString pattern_;  // `what` case-folded, between two "*"
    bool wildcards_;   // whether `what` holds "*", "?" or "~"; without them, a plain search
    CaseBlindSearch literal_;
    mutable QString folded_;
};

}  // namespace cellgrain
