/*
 * Holds the kitchen answers as value records nested the way the JSON is: a feed holds orders, an
 * order its lines and cancellations, a product its recipe. Each record is made by its own static
 * fromJson, which calls those of the records inside it. Statuses, order types and routings stay
 * the text that was sent, so an unknown one passes through unchanged. Defaulted equality compares
 * all members, nested lists included, so a field added to such a record takes part by itself.
 */
#pragma once

#include "features/kds/data/KdsJson.h"
#include "features/kds/domain/entities/KdsTargets.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The kitchen endpoints' answers as read off the wire. Each record's fromJson
// either reads the whole value or throws KdsTypeError; missing values never
// fail, wrong types do.

KdsTargetsDto kdsTargetsFromJson(const QJsonValue &json, const KdsReadContext &ctx = {});

// Read for validation only: nothing of it influences the board.
void kdsCheckFeedWindow(const QJsonValue &json, const KdsReadContext &ctx = {});

// One line of an order. The initial values match what fromJson gives for missing fields, so a
// change to one default needs the same change in the other.
struct KdsOrderItemDto {
    QString id;
    QString productId;
    QString productName;
    int quantity = 0;
    int orderedQuantity = 0;
    int readyQuantity = 0;
    QString itemStatus = QStringLiteral("PENDING");
    // Either "kg" or "pcs" after reading, whatever text was sent.
    QString unit = QStringLiteral("pcs");
    std::optional<double> firedWeight;
    // Counted in the unit above: 0.35 for a weighed line, 2.0 for two pieces. It is set after
    // reading even when no amount was sent.
    double amount = 0;
    std::optional<QDateTime> firedAt;
    QString routing = QStringLiteral("mine");
    QStringList kdsGroupIds;
    bool takeaway = false;
    std::optional<QString> notes;
    std::optional<QString> comboName;
    std::optional<QString> comboInstanceId;
    std::optional<QString> variantName;
    QList<QJsonObject> modifiers;

    static KdsOrderItemDto fromJson(const QJsonValue &json, const KdsReadContext &ctx = {});
    bool operator==(const KdsOrderItemDto &) const = default;
};

// A withdrawn line. Its unit and amount follow rules of their own, since a weight alone is enough
// to make it a "kg" line.
struct KdsCancellationDto {
    QString id;
    QString orderId;
    QString itemId;
    QString productId;
    QString productName;
    std::optional<QString> variantName;
    int quantity = 0;
    std::optional<double> weight;
    QString unit = QStringLiteral("pcs");
    double amount = 0;
    std::optional<QString> note;
    std::optional<QString> reason;
    QDateTime createdAt;
    // Empty when no readable acknowledgement date was sent.
    std::optional<QDateTime> acknowledgedAt;

    static KdsCancellationDto fromJson(const QJsonValue &json, const KdsReadContext &ctx = {});
    bool operator==(const KdsCancellationDto &) const = default;
};

struct KdsOrderDto {
    QString id;
    // A text even when the server sends a number; empty when it sends none.
    QString orderNumber;
    std::optional<QString> label;
    QString orderType = QStringLiteral("DINE_IN");
    QString source = QStringLiteral("OWN");
    QString status = QStringLiteral("NEW");
    std::optional<int> tableNumber;
    std::optional<QString> placeName;
    std::optional<QString> waiterName;
    std::optional<QString> customerName;
    std::optional<int> guestCount;
    std::optional<QString> notes;
    bool frozen = false;
    bool paid = false;
    bool stop = false;
    std::optional<QString> stopReason;
    bool allFiredReady = false;
    int version = 0;
    // Both times are set after reading: a missing fired time takes the creation time, and a
    // missing creation time takes the reading context's time.
    QDateTime createdAt;
    QDateTime firedAt;
    QList<KdsOrderItemDto> items;
    QList<KdsCancellationDto> cancellations;

    static KdsOrderDto fromJson(const QJsonValue &json, const KdsReadContext &ctx = {});
    bool operator==(const KdsOrderDto &) const = default;
};

struct KdsFeedDto {
    QDateTime serverTime;
    KdsTargetsDto targets;
    QList<KdsOrderDto> orders;

    static KdsFeedDto fromJson(const QJsonValue &json, const KdsReadContext &ctx = {});
    // The server time takes part, so two feeds with the very same orders still differ when their
    // times do. Compare the orders alone to learn whether the tickets changed.
    bool operator==(const KdsFeedDto &) const = default;
};

// The answer to a status change of one line. Only the line's status and the line itself are kept;
// the order sent along is checked and dropped.
struct KdsItemStatusResultDto {
    QString itemStatus = QStringLiteral("PENDING");
    std::optional<KdsOrderItemDto> item;

    static KdsItemStatusResultDto fromJson(const QJsonValue &json, const KdsReadContext &ctx = {});
};

struct BulkStatusItemResultDto {
    // False as well when the server leaves it out, so success has to be stated.
    bool ok = false;

    static BulkStatusItemResultDto fromJson(const QJsonValue &json, const KdsReadContext &ctx = {});
};

struct BulkStatusResultDto {
    QList<BulkStatusItemResultDto> results;

    static BulkStatusResultDto fromJson(const QJsonValue &json, const KdsReadContext &ctx = {});
};

struct KdsRecipeItemDto {
    // Holds the ingredient's id when no name was sent, so it can be a text not meant for reading.
    QString name;
    double grossQuantity = 0;
    double netQuantity = 0;
    std::optional<QString> uom;
    bool semiFinished = false;

    static KdsRecipeItemDto fromJson(const QJsonValue &json, const KdsReadContext &ctx = {});
    bool operator==(const KdsRecipeItemDto &) const = default;
};

struct KdsRecipeDto {
    QList<KdsRecipeItemDto> items;

    static KdsRecipeDto fromJson(const QJsonValue &json, const KdsReadContext &ctx = {});
    bool operator==(const KdsRecipeDto &) const = default;
};

struct KdsProductDto {
    std::optional<QString> description;
    // An address of the dish photo; embedded "data:" images are never kept.
    std::optional<QString> image;
    // Empty when the product has none; a recipe with an empty item list is a different answer, and
    // the two compare unequal.
    std::optional<KdsRecipeDto> recipe;

    static KdsProductDto fromJson(const QJsonValue &json, const KdsReadContext &ctx = {});
    bool operator==(const KdsProductDto &) const = default;
};

// The station list: each element an object kept as it came ("id", "name", "color").
QList<QJsonObject> kdsGroupsFromJson(const QJsonValue &json, const KdsReadContext &ctx = {});
