/*
 * Keeps the program-wide auto-save limit in QSettings. program() hands out the one shared
 * instance, load() fills it at start and store() writes it back.
 */
#include "auto_save_settings.h"

#include <QSettings>

namespace {
const QString remember_key = QStringLiteral("autoSave/remember");
const QString minutes_key = QStringLiteral("autoSave/minutes");
constexpr int least_minutes = 3;
constexpr int most_minutes = 10;
} // namespace

AutoSaveSettings &AutoSaveSettings::program()
{
    static AutoSaveSettings settings;
    return settings;
}

void AutoSaveSettings::load()
{
    QSettings settings;
    remember = settings.value(remember_key, false).toBool();
    save_limit = default_save_limit;
    if (!remember)
        return;
    bool ok = false;
    const int minutes = settings.value(minutes_key).toInt(&ok);
    // A stored 3 to 10 minutes becomes seconds (4 gives 240 ticks). Anything else, or an
    // unreadable value, keeps the 300 default.
    if (ok && minutes >= least_minutes && minutes <= most_minutes)
        save_limit = minutes * 60;
}

void AutoSaveSettings::store() const
{
    QSettings settings;
    settings.setValue(remember_key, remember);
    if (remember)
        settings.setValue(minutes_key, save_limit / 60);
    else
        settings.remove(minutes_key);
}
