#include "editor/DocumentFiles.h"
#include "editor/Translate.h"

#include "core/ProgramFolders.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

namespace lexivox::editor {

Error writeFailed(const QString &path, const QString &why)
{
    return {ErrorKind::WriteFailed, tr("cannot write %1: %2").arg(shown(path), why)};
}

QString programFolder()
{
    return layout::programDataFolder(QCoreApplication::applicationDirPath());
}

Status writeWhole(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return writeFailed(path, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        return writeFailed(path, file.errorString());
    return std::nullopt;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace lexivox::editor
