#pragma once

#include "features/kds/data/KdsJson.h"

#include <QJsonValue>
#include <QString>

// One employee as the server sends it.
struct KdsEmployeeDto {
    QString id;
    QString name;
    QString role;
    bool isActive = true;

    // Exactly "kitchen" in any letter case; blanks are not trimmed.
    bool isKitchen() const { return role.toLower() == QLatin1String("kitchen"); }

    static KdsEmployeeDto fromJson(const QJsonValue &json, const KdsReadContext &ctx = {});
    bool operator==(const KdsEmployeeDto &) const = default;
};
