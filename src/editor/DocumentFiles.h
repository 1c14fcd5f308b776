#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QString>

// What the document's reading and its saves share: whole files read and
// written, and where the program keeps its data.
namespace lexivox::editor {

Error writeFailed(const QString &path, const QString &why);
// The program's data folder, beside the editor's own.
QString programFolder();
// The bytes of the file at `path`, or none when it cannot be read.
QByteArray readAll(const QString &path);
// Writes `bytes` as the file at `path`, all or nothing.
Status writeWhole(const QString &path, const QByteArray &bytes);

} // namespace lexivox::editor
