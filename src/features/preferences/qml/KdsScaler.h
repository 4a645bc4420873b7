#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The scaling that QML bindings call through KdsScale.current (see KdsScale).
class KdsScaler : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit KdsScaler(QObject *parent = nullptr) : QObject(parent) {}

    // x times the resolved scale.
    Q_INVOKABLE double s(double x) const { return x * m_scale; }
    // x times the resolved scale and the dish row size (dish line texts).
    Q_INVOKABLE double dish(double x) const { return x * m_scale * m_dishScale; }

    void set(double scale, double dishScale)
    {
        m_scale = scale;
        m_dishScale = dishScale;
    }

private:
    double m_scale = 1.0;
    double m_dishScale = 1.0;
};
