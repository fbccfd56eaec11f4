/*
 * Builds the state folder from XDG_STATE_HOME, or from ~/.local/state when that is unset or
 * relative.
 */
#include "state_folder.h"

#include <QDir>

QString stateFolder()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/petario");
}
