#pragma once

#include "core/providers/AppContainer.h"
#include "core/providers/HolderLink.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class ThemeModeNotifier;
class QQmlEngine;
class QJSEngine;

// The theme mode for QML: KdsThemeMode.mode is KdsThemeMode.System, Light or
// Dark; dark tells which token set applies (System follows the platform palette).
class KdsThemeMode : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
public:
    enum Mode { System = 0, Light = 1, Dark = 2 };
    Q_ENUM(Mode)

    explicit KdsThemeMode(AppContainer *container, QObject *parent = nullptr);
    static KdsThemeMode *create(QQmlEngine *engine, QJSEngine *);

    int mode() const;
    // Through the theme mode holder: published at once, stored in the background.
    void setMode(int mode);
    bool dark() const { return m_dark; }

Q_SIGNALS:
    void modeChanged();
    void darkChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attachHolder();
    void update();

    QPointer<AppContainer> m_container;
    HolderLink<ThemeModeNotifier> m_holder;
    int m_mode = Light;
    bool m_dark = false;
};
