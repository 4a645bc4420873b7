#pragma once

#include <QJSValue>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The lookup that QML bindings call through L10n.current (see L10n).
class L10nTexts : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    using QObject::QObject;

    // The text of key in the current language; args is a JavaScript object
    // whose members fill the placeholders, in their order.
    Q_INVOKABLE QString tr(const QString &key, const QJSValue &args = QJSValue()) const;
};
