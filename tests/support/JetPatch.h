#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// Changes to clear Jet files the way other programs leave them, for the tests.
namespace lexivox::testsupport {

// Marks rows of `table` deleted, as Access does: both slot flags set, and the
// page size as offset when the row has the last slot of its page. `rows` are
// counted from 0 over the table's live rows in file order. Returns an error
// message, or nothing.
std::optional<QString> markRowsDeleted(QByteArray &database, const QString &table, const QList<int> &rows);

// Damages the definition of `table` (its page no longer of the definition
// type), leaving every other table as it is. Returns an error message, or nothing.
std::optional<QString> damageTableDefinition(QByteArray &database, const QString &table);

// The file as Access "encrypts" it: the header's database key set to `key` and
// every page after the first RC4-encrypted with the key XOR its page number.
QByteArray encryptedJetFile(const QByteArray &clear, quint32 key);

} // namespace lexivox::testsupport
