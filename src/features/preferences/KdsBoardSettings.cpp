/*
 * Turns the board record into JSON and back, and holds the current one for the running display.
 * Reading forgives a bad set or sort member by giving that member its default, but a bad show flag
 * throws, and fromStoredText then answers with the defaults for the whole record. Both outputs,
 * the JSON object and the JSON text, come from orderedMembers(), so they carry the same names and
 * values. The notifier reads the stored text once when built; each update replaces the record,
 * signals, and hands back the future of the write.
 */
#include "features/preferences/KdsBoardSettings.h"

#include "core/providers/CoreProviders.h"
#include "core/storage/PreferenceStore.h"
#include "features/preferences/OrderedJson.h"

#include <QJsonArray>
#include <QJsonDocument>

QString name(KdsItemSort value)
{
    switch (value) {
    case KdsItemSort::firedAt: return QStringLiteral("firedAt");
    case KdsItemSort::name: return QStringLiteral("name");
    case KdsItemSort::status: return QStringLiteral("status");
    }
    // The switch has no default label, so a compiler can warn when a new enumerator lacks a case.
    // This line only serves a value outside the enum.
    return QStringLiteral("firedAt");
}

// Searches by comparing against name(), so the spelling lives in one place. A new sort must also
// join kAllKdsItemSorts, or its own stored name would read back as nothing.
std::optional<KdsItemSort> kdsItemSortFromName(const QString &text)
{
    for (KdsItemSort sort : kAllKdsItemSorts)
        if (name(sort) == text)
            return sort;
    return std::nullopt;
}

namespace {

std::optional<OrderType> orderTypeFromName(const QString &text)
{
    for (OrderType type : kAllOrderTypes)
        if (name(type) == text)
            return type;
    return std::nullopt;
}

// Any element is read as text; only the parse decides what it means.
QString elementText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String: return value.toString();
    case QJsonValue::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Six significant digits, the default of QString::number: 5 becomes "5", 1234567 becomes
    // "1.23457e+06".
    case QJsonValue::Double: return QString::number(value.toDouble());
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Undefined: break;
    }
    return QString();
}

// Elements that do not parse are dropped one by one, so one unknown name does not cost the known
// names beside it.
template <typename T, typename Parse>
OrderedSet<T> parsedSet(const QJsonArray &array, Parse parse)
{
    OrderedSet<T> set;
    for (const QJsonValue &element : array)
        if (const std::optional<T> parsed = parse(elementText(element)))
            set.insert(*parsed);
    return set;
}

// Missing, not an array, empty, or nothing that parses: the default.
template <typename T, typename Parse>
OrderedSet<T> readSet(const QJsonObject &map, const QString &key, const OrderedSet<T> &fallback, Parse parse)
{
    const QJsonValue member = map.value(key);
    if (!member.isArray() || member.toArray().isEmpty())
        return fallback;
    const OrderedSet<T> set = parsedSet<T>(member.toArray(), parse);
    // An empty set would mean "show everything" to showsOrderType() and showsStatus(). A list of
    // nothing but unknown names therefore gives the default instead of widening the board.
    return set.isEmpty() ? fallback : set;
}

std::optional<KitchenItemStatus> parseStatus(const QString &text)
{
    return kitchenItemStatusFromWire(text);
}

// Stricter than the sets: {"showNote": "true"} throws because the value is text, while null or no
// member gives the fallback. The exception leaves fromMap() as well, so no half-read record is
// returned.
bool readFlag(const QJsonObject &map, const QString &key, bool fallback)
{
    const QJsonValue member = map.value(key);
    if (member.isUndefined() || member.isNull())
        return fallback;
    if (!member.isBool())
        throw KdsBoardSettingsFormatError(QStringLiteral("board settings: \"%1\" is not a boolean").arg(key));
    return member.toBool();
}

template <typename T, typename Text>
QJsonArray toArray(const OrderedSet<T> &set, Text text)
{
    QJsonArray array;
    for (const T &value : set)
        array.append(text(value));
    return array;
}

template <typename T, typename Text>
QStringList toStrings(const OrderedSet<T> &set, Text text)
{
    QStringList list;
    for (const T &value : set)
        list.append(text(value));
    return list;
}

const auto orderTypeName = [](OrderType t) { return name(t); };
const auto statusWire = [](KitchenItemStatus s) { return wire(s); };

} // namespace

const KdsBoardSettings &KdsBoardSettings::defaults()
{
    // Built on first use from the member initialisers in the class and never changed, so the
    // returned reference stays valid for callers that keep it.
    static const KdsBoardSettings record;
    return record;
}

KdsBoardSettings KdsBoardSettings::fromMap(const QJsonObject &map)
{
    const KdsBoardSettings &d = defaults();
    KdsBoardSettings s;
    s.serviceModes = readSet<OrderType>(map, QStringLiteral("serviceModes"), d.serviceModes, orderTypeFromName);
    s.visibleStatuses = readSet<KitchenItemStatus>(map, QStringLiteral("visibleStatuses"), d.visibleStatuses, parseStatus);

    // Unlike the two sets above, an empty array here is a choice: nothing may be stepped back.
    const QJsonValue recallable = map.value(QStringLiteral("recallableStatuses"));
    // readSet() would turn [] into cooking and ready, so the empty array is caught before it. An
    // array that has elements but no known status still goes through readSet() and ends at the
    // default.
    if (recallable.isArray() && recallable.toArray().isEmpty())
        s.recallableStatuses = {};
    else
        s.recallableStatuses =
            readSet<KitchenItemStatus>(map, QStringLiteral("recallableStatuses"), d.recallableStatuses, parseStatus);

    s.showPlace = readFlag(map, QStringLiteral("showPlace"), d.showPlace);
    s.showLabel = readFlag(map, QStringLiteral("showLabel"), d.showLabel);
    s.showGuestCount = readFlag(map, QStringLiteral("showGuestCount"), d.showGuestCount);
    s.showWaiter = readFlag(map, QStringLiteral("showWaiter"), d.showWaiter);
    s.showNote = readFlag(map, QStringLiteral("showNote"), d.showNote);
    s.showCustomer = readFlag(map, QStringLiteral("showCustomer"), d.showCustomer);

    const QJsonValue sort = map.value(QStringLiteral("itemSort"));
    // A bad sort never throws: the number 3, or "Name" with a capital, gives the default order.
    s.itemSort = (sort.isString() ? kdsItemSortFromName(sort.toString()) : std::nullopt).value_or(d.itemSort);
    return s;
}

KdsBoardSettings KdsBoardSettings::fromStoredText(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return defaults();
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
    // fromJson() gives a null document for text it cannot parse, so this one test covers broken
    // JSON as well as a valid array at the top level.
    if (!doc.isObject())
        return defaults();
    try {
        return fromMap(doc.object());
    } catch (const KdsBoardSettingsFormatError &) {
        return defaults();
    }
}

QJsonObject KdsBoardSettings::toMap() const
{
    QJsonObject map;
    for (const auto &[key, value] : orderedMembers())
        map.insert(key, value);
    return map;
}

QString KdsBoardSettings::toJson() const
{
    // Skips toMap() on purpose of order: QJsonObject sorts its keys, which would put itemSort
    // first instead of last.
    return orderedJsonText(orderedMembers());
}

// The member names must match those fromMap() looks up. If one side is renamed alone, the saved
// value counts as missing and the default returns at the next start.
OrderedJsonMembers KdsBoardSettings::orderedMembers() const
{
    return {
        {QStringLiteral("serviceModes"), toArray(serviceModes, orderTypeName)},
        {QStringLiteral("visibleStatuses"), toArray(visibleStatuses, statusWire)},
        {QStringLiteral("recallableStatuses"), toArray(recallableStatuses, statusWire)},
        {QStringLiteral("showPlace"), showPlace},
        {QStringLiteral("showLabel"), showLabel},
        {QStringLiteral("showGuestCount"), showGuestCount},
        {QStringLiteral("showWaiter"), showWaiter},
        {QStringLiteral("showNote"), showNote},
        {QStringLiteral("showCustomer"), showCustomer},
        {QStringLiteral("itemSort"), name(itemSort)},
    };
}

KdsBoardSettings KdsBoardSettings::copyWith(const Changes &c) const
{
    KdsBoardSettings s = *this;
    if (c.serviceModes)
        s.serviceModes = *c.serviceModes;
    if (c.visibleStatuses)
        s.visibleStatuses = *c.visibleStatuses;
    if (c.recallableStatuses)
        s.recallableStatuses = *c.recallableStatuses;
    // Tests whether a value was given, not what it is: a showPlace of false is a change and is
    // copied, and so is an empty set above. Only nullopt keeps the present value.
    if (c.showPlace)
        s.showPlace = *c.showPlace;
    if (c.showLabel)
        s.showLabel = *c.showLabel;
    if (c.showGuestCount)
        s.showGuestCount = *c.showGuestCount;
    if (c.showWaiter)
        s.showWaiter = *c.showWaiter;
    if (c.showNote)
        s.showNote = *c.showNote;
    if (c.showCustomer)
        s.showCustomer = *c.showCustomer;
    if (c.itemSort)
        s.itemSort = *c.itemSort;
    return s;
}

// fromMap() replaces an empty list by the default, so an empty set here comes from code that set
// it, for example through copyWith().
bool KdsBoardSettings::showsOrderType(OrderType type) const
{
    return serviceModes.isEmpty() || serviceModes.contains(type);
}

bool KdsBoardSettings::showsStatus(KitchenItemStatus status) const
{
    return visibleStatuses.isEmpty() || visibleStatuses.contains(status);
}

// Here an empty set means the opposite of the two tests above: no status may step back. Pending is
// refused even when the set contains it, since a stored list may name it.
bool KdsBoardSettings::canRevertFrom(KitchenItemStatus status) const
{
    return status != KitchenItemStatus::pending && recallableStatuses.contains(status);
}

QStringList KdsBoardSettings::serviceModeNames() const
{
    return toStrings(serviceModes, orderTypeName);
}

QStringList KdsBoardSettings::visibleStatusWires() const
{
    return toStrings(visibleStatuses, statusWire);
}

QStringList KdsBoardSettings::recallableStatusWires() const
{
    return toStrings(recallableStatuses, statusWire);
}

KdsBoardSettingsNotifier::KdsBoardSettingsNotifier(PreferenceStore &store, QObject *parent)
    : QObject(parent), m_store(store), m_settings(KdsBoardSettings::fromStoredText(store.getString(KdsBoardSettings::storageKey)))
{
}

// There is no equality to test against, so every call signals and writes, even with an unchanged
// record. The signal comes after the assignment, so a slot that calls settings() gets the new
// record.
QFuture<void> KdsBoardSettingsNotifier::update(const KdsBoardSettings &settings)
{
    m_settings = settings;
    Q_EMIT settingsChanged();
    return m_store.setString(KdsBoardSettings::storageKey, settings.toJson());
}

const Provider<KdsBoardSettingsNotifier> kdsBoardSettingsProvider(
    "kdsBoardSettingsProvider", [](ProviderRef &ref) {
        auto store = ref.watch(preferenceStoreProvider);
        // The store must outlive the holder that writes to it.
        return laterDeletedHolder(new KdsBoardSettingsNotifier(*store), {store});
    });
