#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace lexivox::jet {

// `where COLUMN = VALUE` of the one select form a recordset accepts.
struct SourceFilter
{
    QString column;
    qint64 value = 0;
};

// A recordset source taken apart, before it is matched against a file.
//
// Either a table name (the whole source) or
//   select * from NAME where COLUMN = INTEGER
// with the keywords in any letter case, one or more spaces (U+0020) between the
// tokens and none before or after, an optional '-' directly before the digits,
// and NAME / COLUMN made of letters, digits and '_' only. Any other text is
// taken as a table name, which must then equal a user table of the file;
// `plainName` tells whether it could be one of our names at all, so that a
// stray statement is reported as malformed rather than as a missing table.
struct ParsedSource
{
    QString table;
    bool plainName = false;
    std::optional<SourceFilter> filter;
};

ParsedSource parseSource(const QString &source);

// Jet compares names without regard to the case of ASCII letters; other
// characters (Chinese names among them) must match exactly.
bool sameNameIgnoringAsciiCase(QStringView a, QStringView b);

} // namespace lexivox::jet
