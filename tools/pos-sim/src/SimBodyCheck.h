#pragma once

#include "SimReply.h"

#include <QJsonObject>

#include <optional>

// The 400 answers of a request body of the wrong shape, shared by the kitchen
// API, the admin requests and the faults. Each check answers nothing when the
// body is fine.
class SimBodyCheck {
public:
    enum class Kind { Flag, Count };

    // A body that must be a JSON object (required), or may be absent.
    static std::optional<SimReply> object(const QJsonValue &body, bool required);
    // A field that, when present, must be a boolean (Flag) or a number from 0
    // to most (Count).
    static std::optional<SimReply> field(const QJsonObject &body, const QString &name, Kind kind, double most = 0);
};
