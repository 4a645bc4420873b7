#pragma once

#include "KdsScaler.h"
#include "core/providers/AppContainer.h"
#include "core/providers/HolderLink.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

class MenuSettingsNotifier;
class QJSEngine;
class QQmlEngine;

// The resolved display scale for QML. Every length and font size is bound
// through current:
//     width: KdsScale.current.s(24)
// current notifies when the resolved scale or the dish row size changes, so
// lengths follow the display settings and the window width. The root view
// binds windowWidth to its window.
class KdsScale : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
    Q_PROPERTY(double scale READ scale NOTIFY currentChanged)
    Q_PROPERTY(KdsScaler *current READ current NOTIFY currentChanged)
    Q_PROPERTY(double userScale READ userScale NOTIFY settingsChanged)
    Q_PROPERTY(double dishScale READ dishScale NOTIFY settingsChanged)
    Q_PROPERTY(bool isAuto READ isAuto NOTIFY settingsChanged)
public:
    explicit KdsScale(AppContainer *container, QObject *parent = nullptr);
    static KdsScale *create(QQmlEngine *engine, QJSEngine *);

    double windowWidth() const { return m_windowWidth; }
    void setWindowWidth(double width);
    double scale() const { return m_scale; }
    KdsScaler *current() const { return m_scaler; }
    double userScale() const;
    double dishScale() const;
    bool isAuto() const;

    // Through the display settings holder: published at once (dish row size
    // held within range), stored in the background.
    Q_INVOKABLE void applySettings(double userScale, double dishScale);

Q_SIGNALS:
    void windowWidthChanged();
    // Only when the resolved scale or the dish row size really changes.
    void currentChanged();
    void settingsChanged();

private:
    void attachHolder();
    void resolve();

    QPointer<AppContainer> m_container;
    HolderLink<MenuSettingsNotifier> m_holder;
    KdsScaler *m_scaler;
    double m_windowWidth = 0;
    double m_scale = 1.0;
    double m_dishScale = 1.0;
};
