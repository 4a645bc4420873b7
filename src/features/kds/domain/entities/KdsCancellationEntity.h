#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// A cancelled quantity of a line, shown until the kitchen acknowledges it.
struct KdsCancellationEntity {
    QString id;
    QString productName;
    std::optional<QString> variantName;
    double amount = 0;
    QString unit = QStringLiteral("pcs"); // "kg" or "pcs"
    std::optional<QString> reason;
    // None while the kitchen has not acknowledged it.
    std::optional<QDateTime> acknowledgedAt;

    struct Changes {
        std::optional<QDateTime> acknowledgedAt = std::nullopt;
    };
    KdsCancellationEntity copyWith(const Changes &changes) const
    {
        KdsCancellationEntity copy = *this;
        if (changes.acknowledgedAt)
            copy.acknowledgedAt = changes.acknowledgedAt;
        return copy;
    }

    bool isLive() const { return !acknowledgedAt.has_value(); }

    bool operator==(const KdsCancellationEntity &) const = default;
};
