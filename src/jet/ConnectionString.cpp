#include "jet/ConnectionString.h"

#include <QCoreApplication>

#include <optional>

namespace lexivox::jet {
namespace {

const QString &head()
{
    static const QString text =
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=False;Jet OLEDB:Database Password=");
    return text;
}

const QString &sourceKey()
{
    static const QString text = QStringLiteral(";Data Source=");
    return text;
}

bool needsQuotes(const QString &value)
{
    return value.contains(u';') || value.startsWith(u'"') || value.startsWith(u'\'');
}

// The OLE DB way: a value with a ';' or a leading quote goes in double quotes,
// with its own double quotes doubled. The path gets the same treatment, so that
// a ';' in it can never read as the start of another key.
QString quoted(const QString &value)
{
    if (!needsQuotes(value))
        return value;
    QString text = value;
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

// Reads a value written by quoted() from `pos` to the next ';' or the end of the
// string; nullopt for an unclosed quote or text after the closing quote.
std::optional<QString> unquoted(const QString &text, qsizetype &pos)
{
    if (pos >= text.size() || text[pos] != u'"') {
        const qsizetype end = text.indexOf(u';', pos);
        const qsizetype stop = end < 0 ? text.size() : end;
        QString value = text.mid(pos, stop - pos);
        pos = stop;
        return value;
    }
    QString value;
    ++pos;
    while (pos < text.size()) {
        const QChar c = text[pos++];
        if (c != u'"') {
            value.append(c);
        } else if (pos < text.size() && text[pos] == u'"') {
            value.append(c);
            ++pos;
        } else {
            if (pos < text.size() && text[pos] != u';')
                return std::nullopt;
            return value;
        }
    }
    return std::nullopt;
}

Error badString(const QString &why)
{
    // The string itself holds the password: say what is wrong, never repeat it.
    return Error{ErrorKind::BadConnectionString,
                 QCoreApplication::translate("lexivox::jet", "The database connection string %1").arg(why)};
}

} // namespace

QString buildConnectionString(const QString &password, const QString &dataSource)
{
    return head() + quoted(password) + sourceKey() + quoted(dataSource);
}

Result<ConnectionParts> parseConnectionString(const QString &connectionString)
{
    if (!connectionString.startsWith(head()))
        return badString(QCoreApplication::translate(
            "lexivox::jet", "does not start with the Jet provider and the database password key"));

    ConnectionParts parts;
    qsizetype pos = head().size();
    auto password = unquoted(connectionString, pos);
    if (!password)
        return badString(QCoreApplication::translate("lexivox::jet", "has a badly quoted database password"));
    parts.password = *password;
    if (QStringView(connectionString).mid(pos, sourceKey().size()) != sourceKey())
        return badString(QStringLiteral("has something other than the Data Source key after the password"));
    pos += sourceKey().size();
    auto dataSource = unquoted(connectionString, pos);
    if (!dataSource)
        return badString(QStringLiteral("has a badly quoted Data Source"));
    parts.dataSource = *dataSource;
    if (pos != connectionString.size())
        return badString(QStringLiteral("has more keys after the Data Source"));
    if (parts.dataSource.isEmpty())
        return badString(QCoreApplication::translate("lexivox::jet", "names no database file"));

    // Only the exact form buildConnectionString() writes is accepted: a value
    // quoted without need is refused as well.
    if (buildConnectionString(parts.password, parts.dataSource) != connectionString)
        return badString(QCoreApplication::translate("lexivox::jet", "is not in the form the program writes"));
    return parts;
}

} // namespace lexivox::jet
