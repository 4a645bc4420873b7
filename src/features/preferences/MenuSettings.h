#pragma once

#include "core/async/Futures.h"
#include "core/providers/AppContainer.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

class PreferenceStore;

// Stored display settings that are not JSON, not an object, or hold a member
// that is not a number.
class MenuSettingsFormatError : public KdsException {
public:
    using KdsException::KdsException;
    KDS_EXCEPTION(MenuSettingsFormatError)
};

// The display settings: the cook's scale (1.0 within 0.001 means Auto) and the
// extra size factor of dish rows.
struct MenuSettings {
    static inline const QString storageKey = QStringLiteral("menu_settings_v2");
    static constexpr double minDishScale = 0.85;
    static constexpr double maxDishScale = 1.6;

    double scale = 1.0;
    double dishScale = 1.0;

    // x held within 0.85 to 1.6; a value that is not a number gives 1.0.
    static double clampDishScale(double x);

    // Missing or null members count as 1.0; the scale is not held in a range.
    // Throws MenuSettingsFormatError for text that cannot be read.
    static MenuSettings fromJson(const QString &text);
    // The loader's reading: no text, or text that cannot be read, gives the defaults.
    static MenuSettings fromStoredText(const std::optional<QString> &text);

    QJsonObject toMap() const;
    // {"scale": ..., "dishScale": ...} in this order.
    QString toJson() const;

    struct Changes {
        std::optional<double> scale = std::nullopt;
        std::optional<double> dishScale = std::nullopt;
    };
    MenuSettings copyWith(const Changes &changes) const;
};

// The display settings holder.
class MenuSettingsNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(double scale READ scale NOTIFY settingsChanged)
    Q_PROPERTY(double dishScale READ dishScale NOTIFY settingsChanged)
public:
    explicit MenuSettingsNotifier(PreferenceStore &store, QObject *parent = nullptr);

    const MenuSettings &settings() const { return m_settings; }
    double scale() const { return m_settings.scale; }
    double dishScale() const { return m_settings.dishScale; }

    // Publishes with the dish scale held in range, then starts the write and
    // returns without waiting; a failed write is logged and the published
    // value stays for this run.
    void update(const MenuSettings &settings);
    Q_INVOKABLE void update(double scale, double dishScale) { update(MenuSettings{scale, dishScale}); }

Q_SIGNALS:
    void settingsChanged();

private:
    PreferenceStore &m_store;
    MenuSettings m_settings;
};

// The interface settings handed to every screen: the resolved scale.
struct KdsSettings {
    double scale = 1.0;

    // The user scale unless it is Auto (1.0 within 0.001, or not a number); then autoScale.
    static double resolveScale(double windowWidth, double userScale);
    // Only the width counts: w / 1920 held within 1.0 to 1.6 from 1920 up, else 1.0.
    static double autoScale(double windowWidth);
};

// Lives for the whole run.
extern const Provider<MenuSettingsNotifier> menuSettingsProvider;
