#pragma once

#include "features/kds/data/KdsDtos.h"
#include "features/kds/domain/entities/KdsBoardFeed.h"
#include "features/kds/domain/entities/KdsCancellationEntity.h"
#include "features/kds/domain/entities/OrderEntity.h"
#include "features/kds/domain/entities/OrderItemEntity.h"

#include <QDateTime>

// Wire records to the entities the board works on. Pure functions.
namespace KdsMapper {

// The clock skew is measured against `now` (the local clock at mapping time).
KdsBoardFeed feedFromDto(const KdsFeedDto &dto, const QDateTime &now);
KdsBoardFeed feedFromDto(const KdsFeedDto &dto);
OrderEntity orderFromDto(const KdsOrderDto &dto);
OrderItemEntity itemFromDto(const KdsOrderItemDto &dto);
KdsCancellationEntity cancellationFromDto(const KdsCancellationDto &dto);

// "57" gives 57; anything that is not a whole decimal number gives 0.
int parseOrderNumber(const QString &text);

} // namespace KdsMapper
