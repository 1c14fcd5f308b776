/*
 * Splits a recordset source into a table name and an optional integer filter, and compares names.
 * parseSource() tries the select form against the whole text; whatever doesn't fit comes back as a
 * table name without a filter. No error is raised here: a caller has only plainName to tell a
 * possible name from a stray statement.
 */
#include "jet/SourceParser.h"

#include <QRegularExpression>

namespace lexivox::jet {
namespace {

bool isPlainName(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!c.isLetterOrNumber() && c != u'_')
            return false;
    }
    return true;
}

char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

} // namespace

bool sameNameIgnoringAsciiCase(QStringView a, QStringView b)
{
    // Lowering maps one UTF-16 unit to one unit, so names of different length can't be equal.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i].unicode()) != asciiLower(b[i].unicode()))
            return false;
    }
    return true;
}

ParsedSource parseSource(const QString &source)
{
    // [\p{L}\p{N}_] and isPlainName() agree: letters and digits of any script.
    static const QRegularExpression select(QRegularExpression::anchoredPattern(QStringLiteral(
        "(?i:select) +\\* +(?i:from) +([\\p{L}\\p{N}_]+) +(?i:where) +([\\p{L}\\p{N}_]+) += +(-?[0-9]+)")));

    ParsedSource parsed;
    const QRegularExpressionMatch match = select.match(source);
    if (match.hasMatch()) {
        bool inRange = false;
        // Overflow clears inRange: 9223372036854775807 is accepted, 9223372036854775808 is not.
        const qint64 value = match.captured(3).toLongLong(&inRange);
        if (inRange) {
            parsed.table = match.captured(1);
            parsed.plainName = true;
            parsed.filter = SourceFilter{match.captured(2), value};
            return parsed;
        }
        // A number beyond 64 bits: not our form, and no table is named like that.
        parsed.table = source;
        parsed.plainName = false;
        return parsed;
    }
    parsed.table = source;
    parsed.plainName = isPlainName(source);
    return parsed;
}

} // namespace lexivox::jet
