#pragma once

#include "editor/EditorDocument.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

// A source folder's word list as text: read in the form it has, and written
// back so that every line nobody changed stays as it was, byte for byte.
namespace lexivox::editor {

// The text of a word list's bytes, its byte order mark taken off and noted.
QString decodedText(const QByteArray &bytes, authoring::TextEncoding encoding, bool *bom, bool *bigEndian);
QByteArray encodedText(const QString &text, const SourceFormat &format);
// The physical lines of a text: each without its end, and the end.
std::vector<std::pair<QString, QString>> physicalLines(const QString &text);
// A fresh word list: UTF-8 with tabs, the number columns when names repeat.
SourceFormat freshFormat(const std::vector<EditorBook> &books);
// The word list's text and the lines it now has, each word's origin being its line.
QString wordListText(const EditorDocument &document, std::vector<SourceFormat::Line> *lines,
                     QString *keptTrailing = nullptr);
// What was written is what the document now holds: each word's origin is its new line.
void takeWrittenLines(EditorDocument &document, std::vector<SourceFormat::Line> lines, QString trailing);
// The lines of the word list that give no word (blank lines, and lines the
// reader could not take, which its findings name) are written back where they
// stood: each is kept with the next word line, the last ones at the end.
void keepLinesWithoutWords(EditorDocument &document, const std::vector<std::pair<QString, QString>> &physical,
                           const std::vector<int> &recordLine, int headerLine);

} // namespace lexivox::editor
