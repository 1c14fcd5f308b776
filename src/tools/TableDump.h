#pragma once

#include "jet/Recordset.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QTextStream;
class QVariant;

namespace lexivox::tools {

// A value as one field of a TSV line: text escaped as the word list's fields
// are (backslash, tab, line feed and carriage return become \\ \t \n \r); NULL
// an empty field; Yes/No columns true/false; dates ISO 8601
// (2024-03-01T08:30:00); binary data lower-case hex.
QString formatValue(const QVariant &value, jet::ColumnKind kind);

// The user tables of a database file, in catalog order. The file is read as
// it lies on disk, page by page: a scrambled file's head is made clear as it
// is read (nothing clear is written anywhere), and the file itself is never
// changed. A Jet 3 file's text
// is read in `jet3CodePage` when not 0; `codePageReason`, when given, gets
// which code page was used and why; `damaged`, when given, gets the tables
// that cannot be read whole, each with why.
Result<QStringList> listUserTables(const QString &file, const QString &password, int jet3CodePage = 0,
                                        QString *codePageReason = nullptr,
                                        std::vector<jet::DamagedTable> *damaged = nullptr);

// Writes `table` of the file to `out` as TSV: a header line of column names,
// then the rows in file order, each written as it is read (nothing of the
// table is kept). A table damaged in its middle has had the rows before the
// damage written when its error comes. Scrambled files are read as
// listUserTables does.
Status dumpTable(const QString &file, const QString &table, const QString &password, QTextStream &out,
                 int jet3CodePage = 0, QString *codePageReason = nullptr);

} // namespace lexivox::tools
