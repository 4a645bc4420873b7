/*
 * Reads, writes and holds the display settings, and works out the scale the interface uses.
 * Parsing is strict in fromJson, which throws, and lenient in fromStoredText, which the notifier
 * uses at construction. The dish scale is clamped on both ways in, from stored text and through
 * update, while the user scale passes unchanged.
 */
#include "features/preferences/MenuSettings.h"

#include "core/logging/Log.h"
#include "core/providers/CoreProviders.h"
#include "core/storage/PreferenceStore.h"
#include "features/preferences/OrderedJson.h"

#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace {
double readNumber(const QJsonObject &map, const QString &key)
{
    const QJsonValue member = map.value(key);
    // An absent key gives Undefined, so it counts as 1.0 just like null, while a quoted "1.2"
    // throws.
    if (member.isUndefined() || member.isNull())
        return 1.0;
    if (!member.isDouble())
        throw MenuSettingsFormatError(QStringLiteral("display settings: \"%1\" is not a number").arg(key));
    return member.toDouble();
}
} // namespace

double MenuSettings::clampDishScale(double x)
{
    // std::clamp would hand NaN back, as its comparisons are false.
    if (std::isnan(x))
        return 1.0;
    return std::clamp(x, minDishScale, maxDishScale);
}

MenuSettings MenuSettings::fromJson(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Broken text gives a null document, so this test covers syntax errors as well as a top-level
    // array.
    if (!doc.isObject())
        throw MenuSettingsFormatError(QStringLiteral("display settings are not a JSON object"));
    const QJsonObject map = doc.object();
    return MenuSettings{readNumber(map, QStringLiteral("scale")), clampDishScale(readNumber(map, QStringLiteral("dishScale")))};
}

MenuSettings MenuSettings::fromStoredText(const std::optional<QString> &text)
{
    if (!text)
        return {};
    try {
        return fromJson(*text);
    } catch (const MenuSettingsFormatError &) {
        // One bad member drops both: {"scale": 1.2, "dishScale": "big"} gives 1.0 and 1.0.
        return {};
    }
}

QJsonObject MenuSettings::toMap() const
{
    return QJsonObject{{QStringLiteral("scale"), scale}, {QStringLiteral("dishScale"), dishScale}};
}

QString MenuSettings::toJson() const
{
    // Not built from toMap, whose QJsonObject would put dishScale before scale.
    return orderedJsonText({{QStringLiteral("scale"), scale}, {QStringLiteral("dishScale"), dishScale}});
}

MenuSettings MenuSettings::copyWith(const Changes &changes) const
{
    return MenuSettings{changes.scale.value_or(scale), changes.dishScale.value_or(dishScale)};
}

MenuSettingsNotifier::MenuSettingsNotifier(PreferenceStore &store, QObject *parent)
    : QObject(parent), m_store(store), m_settings(MenuSettings::fromStoredText(store.getString(MenuSettings::storageKey)))
{
}

void MenuSettingsNotifier::update(const MenuSettings &settings)
{
    m_settings = settings.copyWith({.dishScale = MenuSettings::clampDishScale(settings.dishScale)});
    Q_EMIT settingsChanged();
    // The store itself warns once about a disk that refuses writes.
    m_store.setString(MenuSettings::storageKey, m_settings.toJson()).onFailed(this, [](const QException &error) {
        qCDebug(lcStorage).noquote() << "could not store the display settings:" << error.what();
    });
}

double KdsSettings::resolveScale(double windowWidth, double userScale)
{
    // 1.0005 still counts as Auto; 1.01 is returned as it is.
    if (std::abs(userScale - 1.0) > 0.001)
        return userScale;
    return autoScale(windowWidth);
}

double KdsSettings::autoScale(double windowWidth)
{
    // The negated test also sends a NaN width to 1.0. A width of 2400 gives 1.25, and from 3072 up
    // the result stays 1.6.
    if (!(windowWidth >= 1920.0))
        return 1.0;
    return std::clamp(windowWidth / 1920.0, 1.0, 1.6);
}

const Provider<MenuSettingsNotifier> menuSettingsProvider("menuSettingsProvider", [](ProviderRef &ref) {
    auto store = ref.watch(preferenceStoreProvider);
    // The store must outlive the holder that writes to it.
    return laterDeletedHolder(new MenuSettingsNotifier(*store), {store});
});
