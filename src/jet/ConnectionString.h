#pragma once

#include "jet/JetError.h"

#include <QString>

namespace lexivox::jet {

// The parts of a connection string of the form the word library builds:
//   Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=False;
//   Jet OLEDB:Database Password=<password>;Data Source=<path of the .mdb file>
struct ConnectionParts
{
    QString password;
    QString dataSource;
};

// Builds the string in exactly the form above. A password that holds a ';' or
// starts with a quote is written in double quotes, with inner quotes doubled.
QString buildConnectionString(const QString &password, const QString &dataSource);

// Parses strictly: exactly those four keys in that order, nothing else. Errors
// never repeat the string itself (it holds the password).
Result<ConnectionParts> parseConnectionString(const QString &connectionString);

} // namespace lexivox::jet
