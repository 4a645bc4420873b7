#pragma once

#include "features/kds/domain/entities/KdsEnums.h"

#include <QtGlobal>

// The solid colour of a line status: blue while there is work to do, green
// once it is ready.
struct KdsStatusPalette {
    quint32 accent = 0;

    bool operator==(const KdsStatusPalette &) const = default;
};

inline constexpr KdsStatusPalette kdsStatusPaletteBlue{0xFF2563EB};
inline constexpr KdsStatusPalette kdsStatusPaletteGreen{0xFF16A34A};

KdsStatusPalette kdsStatusPalette(KitchenItemStatus status);
