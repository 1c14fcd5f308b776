#include "app/LibrarySettings.h"
#include "core/LibraryLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include <optional>

namespace lexivox::app {

namespace {

std::optional<QString> passwordIn(const QString &folder)
{
    const QString path = QDir(folder).filePath(layout::kSettingsFileName);
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    const QSettings settings(path, QSettings::IniFormat);
    const QVariant value = settings.value(QStringLiteral("library/password"));
    if (!value.isValid())
        return std::nullopt;
    // QSettings splits an unquoted value at commas; a password may hold one.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

std::optional<int> codePageIn(const QString &folder)
{
    const QString path = QDir(folder).filePath(layout::kSettingsFileName);
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    const QSettings settings(path, QSettings::IniFormat);
    const QVariant value = settings.value(QStringLiteral("library/codePage"));
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const int codePage = value.toString().trimmed().toInt(&ok);
    return ok && codePage > 0 ? codePage : 0;
}

} // namespace

QString readLibraryPassword(const QString &libraryFolder, const QString &programFolder)
{
    if (auto password = passwordIn(libraryFolder))
        return *password;
    return passwordIn(programFolder).value_or(QString());
}

int readLibraryCodePage(const QString &libraryFolder, const QString &programFolder)
{
    if (auto codePage = codePageIn(libraryFolder))
        return *codePage;
    return codePageIn(programFolder).value_or(0);
}

} // namespace lexivox::app
