#pragma once

#include <QString>

// The escapes of a words.tsv field (and of a quoted library.ini value), so that
// a text holding a tab or a line break fits on one line of the word list:
//   \t tab   \n line feed   \r carriage return   \\ one backslash
// A backslash before anything else is an ordinary character, so older word
// lists with a lone backslash in a text keep their meaning.
namespace lexivox::authoring {

QString escapeField(const QString &text);
QString unescapeField(const QString &field);

} // namespace lexivox::authoring
