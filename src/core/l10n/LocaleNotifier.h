#pragma once

#include "core/providers/AppContainer.h"

#include <QObject>
#include <QString>

class PreferenceStore;

// The language holder: its state is the current language code. It restores the
// stored language when built, and every change becomes the application-wide
// current language at once; the write to the store follows in the background.
class LocaleNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString locale READ locale NOTIFY localeChanged)
public:
    static inline const QString storageKey = QStringLiteral("locale");

    // Builds: reads "locale", normalises it and makes it the current language.
    explicit LocaleNotifier(PreferenceStore &store, QObject *parent = nullptr);

    QString locale() const { return m_locale; }

    // Not awaited: a failed write is logged and the published language stays.
    Q_INVOKABLE void setLocale(const QString &code);

    // The code itself when it is a supported code (exact, lower case), else "uz".
    static QString normalize(const QString &code);
    static QString fallback();

Q_SIGNALS:
    void localeChanged(const QString &locale);

private:
    PreferenceStore &m_store;
    QString m_locale;
};

extern const Provider<LocaleNotifier> localeProvider;
