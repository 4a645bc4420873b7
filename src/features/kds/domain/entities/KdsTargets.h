#pragma once

#include "features/kds/domain/entities/KdsEnums.h"

// Cooking targets per service mode, in minutes, as the feed sends them. The
// board carries this record as it came off the wire; the reader lives with the
// other wire records in the data layer.
struct KdsTargetsDto {
    static constexpr int kDefaultMinutes = 20;

    int dineIn = kDefaultMinutes;
    int takeaway = kDefaultMinutes;
    int delivery = kDefaultMinutes;

    int minutesFor(OrderType type) const
    {
        switch (type) {
        case OrderType::dineIn: return dineIn;
        case OrderType::takeaway: return takeaway;
        case OrderType::delivery: return delivery;
        }
        return dineIn;
    }

    bool operator==(const KdsTargetsDto &) const = default;
};
