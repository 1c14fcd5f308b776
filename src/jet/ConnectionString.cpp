#include "ConnectionString.h"

namespace lexivox::jet {
namespace {

const QString &head()
{
    static const QString text = QStringLiteral(
        "Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=False;Jet OLEDB:Database Password=");
    return text;
}

const QString &sourceKey()
{
    static const QString text = QStringLiteral(";Data Source=");
    return text;
}

bool needsQuotes(const QString &password)
{
    return password.contains(u';') || password.startsWith(u'"') || password.startsWith(u'\'');
}

Error badString(const QString &why)
{
    // The string itself holds the password: say what is wrong, never repeat it.
    return Error{ErrorKind::BadConnectionString, QStringLiteral("The database connection string %1").arg(why)};
}

} // namespace

QString buildConnectionString(const QString &password, const QString &dataSource)
{
    QString value = password;
    if (needsQuotes(password)) {
        value.replace(u'"', QStringLiteral("\"\""));
        value = u'"' + value + u'"';
    }
    return head() + value + sourceKey() + dataSource;
}

Result<ConnectionParts> parseConnectionString(const QString &connectionString)
{
    if (!connectionString.startsWith(head()))
        return badString(QStringLiteral("does not start with the Jet provider and the database password key"));

    ConnectionParts parts;
    qsizetype pos = head().size();
    if (pos < connectionString.size() && connectionString[pos] == u'"') {
        ++pos;
        bool closed = false;
        while (pos < connectionString.size()) {
            const QChar c = connectionString[pos++];
            if (c != u'"') {
                parts.password.append(c);
            } else if (pos < connectionString.size() && connectionString[pos] == u'"') {
                parts.password.append(c);
                ++pos;
            } else {
                closed = true;
                break;
            }
        }
        if (!closed)
            return badString(QStringLiteral("has a quoted database password without its closing quote"));
    } else {
        const qsizetype end = connectionString.indexOf(u';', pos);
        if (end < 0)
            return badString(QStringLiteral("has no Data Source key"));
        parts.password = connectionString.mid(pos, end - pos);
        pos = end;
    }

    if (QStringView(connectionString).mid(pos, sourceKey().size()) != sourceKey())
        return badString(QStringLiteral("has something other than the Data Source key after the password"));
    parts.dataSource = connectionString.mid(pos + sourceKey().size());
    if (parts.dataSource.isEmpty())
        return badString(QStringLiteral("names no database file"));

    // Only the exact form buildConnectionString() writes is accepted: a password
    // quoted without need, or one that would need quotes but has none, is refused.
    if (buildConnectionString(parts.password, parts.dataSource) != connectionString)
        return badString(QStringLiteral("is not in the form the program writes"));
    return parts;
}

} // namespace lexivox::jet
