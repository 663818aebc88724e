#pragma once

#include <QString>

namespace cellgrain {

class Desktop;

// The address that every error report asks the user to write to.
inline constexpr const char* kSupportAddress = "support@cellgrain.app";

// The text of the error report a guarded handler shows when one of its steps fails:
// "<description>\r\nin Gleanbook.<window>.<handler> at line <step>\r\rPlease email screenshot
// of this message to <address>".
QString errorReportText(const QString& description, const QString& window, const QString& handler,
                        int step);

}  // namespace cellgrain
