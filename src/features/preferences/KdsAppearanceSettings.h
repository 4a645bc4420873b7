#pragma once

#include "core/providers/AppContainer.h"

#include <QObject>
#include <QString>

class PreferenceStore;

// How statuses and urgencies are told apart besides their hue: a mark of its
// own for each line status (and a late ticket), and a palette that stays
// apart for colour-blind cooks. Both off by default, so the board keeps its
// usual look.
struct KdsAppearanceSettings {
    static inline const QString statusMarksKey = QStringLiteral("kds.appearance.statusMarks");
    static inline const QString colorBlindSafeKey = QStringLiteral("kds.appearance.colorBlindSafe");

    bool statusMarks = false;
    bool colorBlindSafe = false;

    // Each key read on its own: a missing one, or one that is not a boolean,
    // keeps its default.
    static KdsAppearanceSettings read(const PreferenceStore &store);

    bool operator==(const KdsAppearanceSettings &) const = default;
};

// The appearance settings holder.
class KdsAppearanceSettingsNotifier : public QObject {
    Q_OBJECT
public:
    explicit KdsAppearanceSettingsNotifier(PreferenceStore &store, QObject *parent = nullptr);

    const KdsAppearanceSettings &settings() const { return m_settings; }

    // Publishes at once, then writes both keys without waiting; a failed
    // write is logged and the published value stays for this run.
    void update(const KdsAppearanceSettings &settings);

Q_SIGNALS:
    void settingsChanged();

private:
    PreferenceStore &m_store;
    KdsAppearanceSettings m_settings;
};

// Lives for the whole run.
extern const Provider<KdsAppearanceSettingsNotifier> kdsAppearanceSettingsProvider;
