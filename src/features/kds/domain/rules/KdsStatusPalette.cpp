/*
 * Maps ready to the green palette and other statuses to blue.
 */
#include "features/kds/domain/rules/KdsStatusPalette.h"

KdsStatusPalette kdsStatusPalette(KitchenItemStatus status)
{
    return status == KitchenItemStatus::ready ? kdsStatusPaletteGreen : kdsStatusPaletteBlue;
}
