#include "authoring/FieldEscapes.h"

#include <algorithm>

namespace lexivox::authoring {

QString escapeField(const QString &text)
{
    // Most texts hold none of the four: give them back without a copy (the
    // dump of a large table formats every text through here).
    const auto plain = [](QChar c) { return c != u'\\' && c != u'\t' && c != u'\n' && c != u'\r'; };
    if (std::all_of(text.cbegin(), text.cend(), plain))
        return text;
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString unescapeField(const QString &field)
{
    // Most fields hold no backslash: given back without a copy.
    if (!field.contains(u'\\'))
        return field;
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        if (c != u'\\' || i + 1 == field.size()) {
            out += c;
            continue;
        }
        switch (field[i + 1].unicode()) {
        case u'\\':
            out += u'\\';
            break;
        case u't':
            out += u'\t';
            break;
        case u'n':
            out += u'\n';
            break;
        case u'r':
            out += u'\r';
            break;
        default:
            out += c; // not an escape: the backslash stays, the next character is read normally
            continue;
        }
        ++i;
    }
    return out;
}

} // namespace lexivox::authoring
