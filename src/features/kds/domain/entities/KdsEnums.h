#pragma once

#include <QString>

#include <array>

// The kitchen's enumerations with the texts the server uses for them. Members
// are declared in the order screens and ticket rules rely on.
// Reading a wire text ignores letter case; an unknown or missing text falls to
// the harmless default (a line to be cooked, a new dine-in order of our own).

enum class KitchenItemStatus { pending, cooking, ready };
enum class OrderStatus { newOrder, cooking, ready, cancelled };
enum class OrderType { dineIn, takeaway, delivery };
enum class OrderSource { own, uzumTezkor, telegram, yandexEats };
enum class KdsRouting { mine, other };

inline constexpr std::array kAllKitchenItemStatuses{KitchenItemStatus::pending, KitchenItemStatus::cooking,
                                                    KitchenItemStatus::ready};
inline constexpr std::array kAllOrderStatuses{OrderStatus::newOrder, OrderStatus::cooking, OrderStatus::ready,
                                              OrderStatus::cancelled};
inline constexpr std::array kAllOrderTypes{OrderType::dineIn, OrderType::takeaway, OrderType::delivery};
inline constexpr std::array kAllOrderSources{OrderSource::own, OrderSource::uzumTezkor, OrderSource::telegram,
                                             OrderSource::yandexEats};
inline constexpr std::array kAllKdsRoutings{KdsRouting::mine, KdsRouting::other};

// Wire texts: "PENDING"/"COOKING"/"READY"; "NEW"/"IN_PROGRESS"/"READY"/"CANCELLED";
// "DINE_IN"/"TAKEAWAY"/"DELIVERY"; "OWN"/"UZUM_TEZKOR"/"TELEGRAM"/"YANDEX_EATS"; "mine"/"other".
QString wire(KitchenItemStatus value);
QString wire(OrderStatus value);
QString wire(OrderType value);
QString wire(OrderSource value);
QString wire(KdsRouting value);

KitchenItemStatus kitchenItemStatusFromWire(const QString &text);
OrderStatus orderStatusFromWire(const QString &text);
OrderType orderTypeFromWire(const QString &text);
OrderSource orderSourceFromWire(const QString &text);
KdsRouting kdsRoutingFromWire(const QString &text);

// Member names as written in code ("pending", "newOrder", "dineIn", ...), for
// logs, test output and keys that are not wire texts.
QString name(KitchenItemStatus value);
QString name(OrderStatus value);
QString name(OrderType value);
QString name(OrderSource value);
QString name(KdsRouting value);
