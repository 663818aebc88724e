#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <vector>

#include "commands/command_world.h"
#include "commands/lists/row_list.h"
#include "commands/settings_store.h"
#include "commands/window_feedback.h"
#include "host/model/host.h"
#include "support/pointer_text.h"
#include "support/scripted_desktop.h"

namespace cellgrain::testing {

// What one command runs against in a test: both lists, the two options as plain flags, the
// settings, a host and a scripted person; what the command shows on its window (pointer states,
// results view enabled, results headers) is recorded.
template <typename DesktopT = ScriptedDesktop, typename HostT = host::HostFactory>
struct TestWorld {
    DesktopT desktop;
    RowList files, results;
    SettingsStore settings;
    HostT host;
    bool keep = false;  // "Keep duplicate results"
    bool show = false;  // "Show filename next to results"
    std::vector<Pointer> pointers;
    std::vector<bool> resultsEnabled;
    QStringList headers;
    CommandWorld world{
        desktop, files, results, settings, host, [this] { return keep; }, [this] { return show; }};
    WindowFeedback window{[this](Pointer p) { pointers.push_back(p); },
                          [this](bool on) { resultsEnabled.push_back(on); },
                          [this](const QString& text) { headers << text; }};
};

// The step numbers of every error report the desktop showed, in order.
inline QList<int> reportedSteps(const ScriptedDesktop& desktop) {
    QList<int> steps;
    static const QRegularExpression line(QStringLiteral(" at line (\\d+)\r"));
    for (const auto& m : desktop.messages) {
        const auto match = line.match(m.text);
        if (match.hasMatch()) steps << match.captured(1).toInt();
    }
    return steps;
}

}  // namespace cellgrain::testing
