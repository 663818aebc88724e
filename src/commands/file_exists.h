#pragma once

#include <QString>

#include "host/core/file_name.h"

namespace cellgrain {

// The file-exists test: true when the file system reports a modification time for `path`; false
// for a missing file, a bad path or a missing folder. It never reports an error.
inline bool fileExists(const QString& path) {
    return host::fileKindOf(path) != host::FileKind::Missing;
}

}  // namespace cellgrain
