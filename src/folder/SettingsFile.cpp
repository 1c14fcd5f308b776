#include "folder/SettingsFile.h"

#include "core/LibraryLayout.h"
#include "folder/FolderIndex.h"
#include "folder/LibraryFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace lexivox::folder {

namespace {

// Takes from `ini` each key that no earlier file held.
void takeKeys(const QSettings &ini, bool libraryOwn, LibrarySettings &settings, bool &codePageSeen)
{
    const QVariant password = ini.value(QStringLiteral("library/password"));
    if (!settings.password && password.isValid()) {
        // QSettings splits an unquoted value at commas.
        settings.password = password.typeId() == QMetaType::QStringList ? password.toStringList().join(QLatin1Char(','))
                                                                        : password.toString();
    }
    const QVariant codePage = ini.value(QStringLiteral("library/codePage"));
    if (!codePageSeen && codePage.isValid()) {
        bool ok = false;
        const int number = codePage.toString().trimmed().toInt(&ok);
        settings.jet3CodePage = ok && number > 0 ? number : 0;
        codePageSeen = true;
    }
    if (libraryOwn) {
        const QVariant readOnly = ini.value(QStringLiteral("library/readOnly"));
        if (readOnly.isValid())
            settings.readOnly = readOnly.toString();
    }
}

LibrarySettings readSettings(const LibraryFolder *library, const QString &programFolder)
{
    LibrarySettings settings;
    bool codePageSeen = false;
    if (library) {
        settings.libraryFile =
            findEntry(*library, {}, layout::kSettingsFileName, EntryKind::File, Spelling::ExactFirst);
        if (!settings.libraryFile.isEmpty())
            takeKeys(QSettings(library->readerPath(settings.libraryFile), QSettings::IniFormat), true, settings,
                     codePageSeen);
    }
    if (!programFolder.isEmpty()) {
        const QString installed = QDir(programFolder).filePath(layout::kSettingsFileName);
        if (QFileInfo(installed).isFile())
            takeKeys(QSettings(installed, QSettings::IniFormat), false, settings, codePageSeen);
    }
    return settings;
}

} // namespace

LibrarySettings readLibrarySettings(const LibraryFolder &library, const QString &programFolder)
{
    return readSettings(&library, programFolder);
}

LibrarySettings readLibrarySettings(const QString &libraryFolder, const QString &programFolder)
{
    std::shared_ptr<const LibraryFolder> library;
    if (!libraryFolder.isEmpty()) {
        if (auto opened = LibraryFolder::open(libraryFolder))
            library = std::move(opened).value();
    }
    return readSettings(library.get(), programFolder);
}

} // namespace lexivox::folder
