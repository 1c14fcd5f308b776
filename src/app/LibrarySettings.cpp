#include "app/LibrarySettings.h"

#include "folder/SettingsFile.h"

namespace lexivox::app {

QString readLibraryPassword(const QString &libraryFolder, const QString &programFolder)
{
    return folder::readLibrarySettings(libraryFolder, programFolder).password.value_or(QString());
}

int readLibraryCodePage(const QString &libraryFolder, const QString &programFolder)
{
    return folder::readLibrarySettings(libraryFolder, programFolder).jet3CodePage;
}

} // namespace lexivox::app
