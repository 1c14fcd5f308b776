#pragma once

#include "jet/JetError.h"

#include <QByteArray>
#include <QString>

namespace lexivox::jet {

// Page 0 of a Jet database: the version, the code page, the database password and
// the creation date. Most of it is RC4-encoded with a fixed key; the Jet 4 password
// is further masked with the creation date.
struct JetHeaderInfo
{
    int version = 1; // 0 Jet 3, 1 Jet 4, >= 2 ACE
    int codePage = 1252;
    QString password;
    double creationDate = 0.0; // days since 1899-12-30; Jet 4 only
    // Not 0: every page after the first is RC4-encrypted with this key XOR
    // the page number. encodeJetHeader() always writes 0.
    quint32 databaseKey = 0;
    // Jet 3: the password's bytes as stored, for reading in another code page.
    QByteArray jet3PasswordBytes;
};

// Bytes of page 0 that decodeJetHeader() needs (the end of the Jet 4 encoded range).
inline constexpr int kJetHeaderBytes = 0x98;

// Reads the header from the first bytes of a file (at least kJetHeaderBytes of
// page 0). Anything that is not a Jet 3 / Jet 4 / ACE header is ErrorKind::NotJetFile,
// with a message naming `fileNameForMessages`.
Result<JetHeaderInfo> decodeJetHeader(const QByteArray &firstBytes, const QString &fileNameForMessages);

// A whole page 0 for `info`: 4096 bytes for Jet 4, 2048 for Jet 3, with database
// key 0 so that the other pages stay plain. The password holds at most 20
// characters of the Basic Multilingual Plane (Jet 3: 20 bytes in the code page);
// otherwise ErrorKind::InvalidValue. The creation date should be positive: the
// password mask is its whole part.
Result<QByteArray> encodeJetHeader(const JetHeaderInfo &info);

// The code page's text codec name, or an empty string for code pages we do not know.
QByteArray codecNameForCodePage(int codePage);

// The code page a Jet 3 file's text (and password) is read in. Access writes
// 1252 into the header even for Chinese libraries, so 1252 and code pages we
// do not know mean 936; any other known code page is believed.
int jet3TextCodePage(int headerCodePage);

} // namespace lexivox::jet
