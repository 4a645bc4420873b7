#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The Material Design icon font, loaded from the system font folder; icons
// are named as in that set ("hub", "dialpad") and drawn as one glyph.
class KdsIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
    Q_PROPERTY(bool available READ available CONSTANT)
public:
    explicit KdsIcons(QObject *parent = nullptr);

    QString family() const { return m_family; }
    bool available() const { return m_available; }
    // The glyph of a named icon; empty for a name the set does not hold.
    Q_INVOKABLE QString glyph(const QString &name) const;

    static const QHash<QString, char16_t> &codepoints();
    // Loads the font once per process; returns its family.
    static QString ensureLoaded(bool *ok = nullptr);

private:
    QString m_family;
    bool m_available = false;
};
