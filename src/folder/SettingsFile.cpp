#include "folder/SettingsFile.h"

#include "core/LibraryLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace lexivox::folder {

LibrarySettingsFile readLibrarySettings(const QString &libraryFolder, const QString &programFolder)
{
    LibrarySettingsFile settings;
    bool codePageSeen = false;
    for (const QString &folder : {libraryFolder, programFolder}) {
        if (folder.isEmpty())
            continue;
        const QString path = QDir(folder).filePath(layout::kSettingsFileName);
        if (!QFileInfo(path).isFile())
            continue;
        const QSettings ini(path, QSettings::IniFormat);
        const QVariant password = ini.value(QStringLiteral("library/password"));
        if (!settings.password && password.isValid()) {
            // QSettings splits an unquoted value at commas.
            settings.password = password.typeId() == QMetaType::QStringList
                                    ? password.toStringList().join(QLatin1Char(','))
                                    : password.toString();
        }
        const QVariant codePage = ini.value(QStringLiteral("library/codePage"));
        if (!codePageSeen && codePage.isValid()) {
            bool ok = false;
            const int number = codePage.toString().trimmed().toInt(&ok);
            settings.jet3CodePage = ok && number > 0 ? number : 0;
            codePageSeen = true;
        }
    }
    return settings;
}

} // namespace lexivox::folder
