/*
 * Each function reads the library settings afresh and picks out one value; an absent password
 * becomes an empty string.
 */
#include "app/LibrarySettings.h"

#include "scrambler/SettingsFile.h"

namespace lexivox::app {

QString readLibraryPassword(const QString &libraryFolder, const QString &programFolder)
{
    return scrambler::readLibrarySettings(libraryFolder, programFolder).password.value_or(QString());
}

int readLibraryCodePage(const QString &libraryFolder, const QString &programFolder)
{
    return scrambler::readLibrarySettings(libraryFolder, programFolder).jet3CodePage;
}

} // namespace lexivox::app
