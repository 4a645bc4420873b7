#pragma once

#include "core/providers/AppContainer.h"
#include "core/providers/HolderLink.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class KdsAppearanceSettingsNotifier;
class QQmlEngine;
class QJSEngine;

// The appearance settings for QML, as applied: whether status marks show on
// the board's lines and late tickets, and whether the colour-blind safe
// palette is in force. The settings dialog changes them through the holder.
class KdsAppearance : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool statusMarks READ statusMarks NOTIFY changed)
    Q_PROPERTY(bool colorBlindSafe READ colorBlindSafe NOTIFY changed)
public:
    explicit KdsAppearance(AppContainer *container, QObject *parent = nullptr);
    static KdsAppearance *create(QQmlEngine *engine, QJSEngine *);

    bool statusMarks() const { return m_statusMarks; }
    bool colorBlindSafe() const { return m_colorBlindSafe; }

Q_SIGNALS:
    void changed();

private:
    void update();

    HolderLink<KdsAppearanceSettingsNotifier> m_holder;
    bool m_statusMarks = false;
    bool m_colorBlindSafe = false;
};
