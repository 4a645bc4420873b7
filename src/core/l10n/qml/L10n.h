#pragma once

#include "L10nTexts.h"
#include "core/providers/AppContainer.h"
#include "core/providers/HolderLink.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

class LocaleNotifier;
class QJSEngine;
class QQmlEngine;

// The language for QML. Texts are bound through current:
//     text: L10n.current.tr("total_items", { count: n })
// current notifies on every change of language, so each such binding looks
// its text up again.
class L10n : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(L10nTexts *current READ current NOTIFY languageChanged)
    Q_PROPERTY(QStringList supportedLocales READ supportedLocales CONSTANT)
public:
    explicit L10n(AppContainer *container, QObject *parent = nullptr);
    static L10n *create(QQmlEngine *engine, QJSEngine *);

    QString language() const;
    // Through the language holder: published at once, stored in the background.
    void setLanguage(const QString &code);
    L10nTexts *current() const { return m_texts; }
    QStringList supportedLocales() const;

Q_SIGNALS:
    void languageChanged();

private:
    void attachHolder();

    QPointer<AppContainer> m_container;
    HolderLink<LocaleNotifier> m_holder;
    L10nTexts *m_texts;
};
