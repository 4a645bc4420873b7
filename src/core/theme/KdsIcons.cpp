/*
 * Finds the icon font on disk, registers it with Qt and maps icon names to its characters. The
 * constructor copies the outcome of a search that runs once per process, so later instances reuse
 * the first result. If no font loads, a family name is still given but the availability flag stays
 * false. Glyph lookup uses the table alone and does not consult that flag.
 */
#include "KdsIcons.h"

#include <QFile>
#include <QFontDatabase>
#include <QStandardPaths>

namespace {
const char *const kFontFile = "truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
}

KdsIcons::KdsIcons(QObject *parent) : QObject(parent)
{
    // The flag is written through the pointer whether or not the font loaded.
    m_family = ensureLoaded(&m_available);
}

QString KdsIcons::ensureLoaded(bool *ok)
{
    // Kept for the whole process. No lock guards these, so calls must come from one thread at a
    // time, and after the QGuiApplication exists, since the font database needs it.
    static QString family;
    static bool loaded = false;
    static bool tried = false;
    if (!tried) {
        // Set before the search, so a failure is remembered too: a font installed later is noticed
        // at the next start.
        tried = true;
        QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        // Searched last, after the platform's own data folders. If it is already among them, a
        // failed path is merely tried again.
        folders.append(QStringLiteral("/usr/share"));
        for (const QString &folder : folders) {
            const QString path = folder + QStringLiteral("/fonts/") + QLatin1String(kFontFile);
            if (!QFile::exists(path))
                continue;
            const int id = QFontDatabase::addApplicationFont(path);
            // A font that cannot be read gives the id -1 and no families, so the loop goes on to
            // the next folder.
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty()) {
                family = families.first();
                loaded = true;
                break;
            }
        }
        if (!loaded)
            family = QStringLiteral("Material Icons");
    }
    // Reached on each call, so later callers also learn the result of the first search.
    if (ok)
        *ok = loaded;
    return family;
}

const QHash<QString, char16_t> &KdsIcons::codepoints()
{
    // These code points all fit one 16-bit unit. One above 0xFFFF would need a surrogate pair,
    // which neither char16_t nor the single QChar in glyph() can hold.
    static const QHash<QString, char16_t> table{
        {QStringLiteral("hub"), 0xe9f4},
        {QStringLiteral("wifi_tethering"), 0xe1e2},
        {QStringLiteral("check_circle"), 0xe86c},
        {QStringLiteral("dns"), 0xe875},
        {QStringLiteral("bolt"), 0xea0b},
        {QStringLiteral("wifi_find"), 0xeb31},
        {QStringLiteral("search_off"), 0xea76},
        {QStringLiteral("edit"), 0xe3c9},
        {QStringLiteral("link"), 0xe157},
        {QStringLiteral("business"), 0xe0af},
        {QStringLiteral("apartment"), 0xea40},
        {QStringLiteral("arrow_back"), 0xe5c4},
        {QStringLiteral("refresh"), 0xe5d5},
        {QStringLiteral("keyboard"), 0xe312},
        {QStringLiteral("arrow_forward"), 0xe5c8},
        {QStringLiteral("dialpad"), 0xe0bc},
        {QStringLiteral("groups"), 0xf233},
        {QStringLiteral("group"), 0xe7ef},
        {QStringLiteral("backspace"), 0xe14a},
        {QStringLiteral("restaurant_menu"), 0xe561},
        {QStringLiteral("hourglass_empty"), 0xe88b},
        {QStringLiteral("cloud_off"), 0xe2c1},
        {QStringLiteral("group_off"), 0xe747},
        {QStringLiteral("check"), 0xe5ca},
        {QStringLiteral("logout"), 0xe9ba},
        {QStringLiteral("schedule"), 0xe8b5},
        {QStringLiteral("error_outline"), 0xe001},
        {QStringLiteral("error"), 0xe000},
        {QStringLiteral("storage"), 0xe1db},
        {QStringLiteral("lan"), 0xeb2f},
        {QStringLiteral("person"), 0xe7fd},
        {QStringLiteral("lock"), 0xe897},
        {QStringLiteral("restaurant"), 0xe56c},
        {QStringLiteral("delivery_dining"), 0xea72},
        {QStringLiteral("takeout_dining"), 0xea74},
        {QStringLiteral("menu"), 0xe5d2},
        {QStringLiteral("home"), 0xe88a},
        {QStringLiteral("settings"), 0xe8b8},
        {QStringLiteral("receipt_long"), 0xef6e},
        {QStringLiteral("list"), 0xe896},
        {QStringLiteral("wifi_off"), 0xe648},
        {QStringLiteral("done_all"), 0xe877},
        {QStringLiteral("chevron_right"), 0xe5cc},
        {QStringLiteral("timer"), 0xe425},
        {QStringLiteral("undo"), 0xe166},
        {QStringLiteral("close"), 0xe5cd},
        {QStringLiteral("history"), 0xe889},
        {QStringLiteral("format_list_numbered"), 0xe242},
        {QStringLiteral("keyboard_arrow_down"), 0xe313},
        {QStringLiteral("keyboard_arrow_up"), 0xe316},
    };
    return table;
}

QString KdsIcons::glyph(const QString &name) const
{
    // Names match exactly, case included: "check" gives the one character 0xe5ca, "Check" an empty
    // string.
    const auto it = codepoints().constFind(name);
    return it == codepoints().constEnd() ? QString() : QString(QChar(*it));
}
