/*
 * Translates event kinds to the text names that are stored and back again, with both directions
 * reading the same table so that they cannot disagree.
 */
#include "features/history/domain/KdsHistoryRecords.h"

#include <array>
#include <utility>

namespace {

// A kind added to the enum needs a row here too: without one it is written as "seen" and cannot be
// told apart when read back.
constexpr std::array kNames{
    std::pair{KdsHistoryEventKind::seen, "seen"},
    std::pair{KdsHistoryEventKind::lineStarted, "line_started"},
    std::pair{KdsHistoryEventKind::lineReady, "line_ready"},
    std::pair{KdsHistoryEventKind::lineBack, "line_back"},
    std::pair{KdsHistoryEventKind::ready, "ready"},
    std::pair{KdsHistoryEventKind::back, "back"},
    std::pair{KdsHistoryEventKind::bumpStart, "bump_start"},
    std::pair{KdsHistoryEventKind::bumpReady, "bump_ready"},
    std::pair{KdsHistoryEventKind::served, "served"},
    std::pair{KdsHistoryEventKind::undo, "undo"},
    std::pair{KdsHistoryEventKind::recall, "recall"},
    std::pair{KdsHistoryEventKind::stopped, "stopped"},
    std::pair{KdsHistoryEventKind::cancelled, "cancelled"},
    std::pair{KdsHistoryEventKind::left, "left"},
};

} // namespace

QString kdsHistoryEventName(KdsHistoryEventKind kind)
{
    for (const auto &[k, name] : kNames)
        if (k == kind)
            return QString::fromLatin1(name);
    return QStringLiteral("seen");
}

// The match is exact and case-sensitive, so "Ready" or an empty name gives none.
std::optional<KdsHistoryEventKind> kdsHistoryEventFromName(const QString &name)
{
    for (const auto &[k, text] : kNames)
        if (name == QLatin1String(text))
            return k;
    return std::nullopt;
}
