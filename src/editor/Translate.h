#pragma once

#include <QString>

// The editor's texts outside its widgets, all in the one translation context
// "lexivox::editor" (lupdate files every tr() call in this namespace there).
namespace lexivox::editor {

QString tr(const char *text);

// A path as the system writes it, for messages.
QString shown(const QString &path);

} // namespace lexivox::editor
