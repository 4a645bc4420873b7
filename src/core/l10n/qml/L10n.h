#pragma once

#include "core/providers/AppContainer.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class LocaleNotifier;
class QJSEngine;
class QQmlEngine;

// Texts for QML. Bind through the tr function property:
//     text: L10n.tr("total_items", { count: n })
// Reading L10n.tr makes the binding depend on the language, so every text is
// looked up again when the language changes.
class L10n : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QJSValue tr READ trFunction NOTIFY languageChanged)
    Q_PROPERTY(QStringList supportedLocales READ supportedLocales CONSTANT)
public:
    L10n(AppContainer *container, QJSEngine *engine, QObject *parent = nullptr);
    static L10n *create(QQmlEngine *engine, QJSEngine *);

    QString language() const;
    // Through the language holder: published at once, stored in the background.
    void setLanguage(const QString &code);
    QJSValue trFunction() const { return m_tr; }
    QStringList supportedLocales() const;

    // One lookup in the current language, for code outside bindings. args is a
    // JavaScript object whose members fill placeholders in their order.
    Q_INVOKABLE QString text(const QString &key, const QJSValue &args = QJSValue()) const;

Q_SIGNALS:
    void languageChanged();

private:
    void attachHolder();

    QPointer<AppContainer> m_container;
    std::shared_ptr<LocaleNotifier> m_holder;
    QJSValue m_tr;
};
