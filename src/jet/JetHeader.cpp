#include "jet/JetHeader.h"

#include "jet/JetFormat.h"
#include "jet/JetPages.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace lexivox::jet {
namespace {

constexpr int kEncodedStart = 0x18;
constexpr int kJet4EncodedEnd = 0x98; // exclusive
constexpr int kJet3EncodedEnd = 0x96;
constexpr int kVersionOffset = 0x14;
constexpr int kJet3SortOrderOffset = 0x3A;
constexpr int kCodePageOffset = 0x3C;
constexpr int kDatabaseKeyOffset = 0x3E;
constexpr int kPasswordOffset = 0x42;
constexpr int kJet4PasswordBytes = 40;
constexpr int kJet3PasswordBytes = 20;
constexpr int kJet4SortOrderOffset = 0x6E;
constexpr int kCreationDateOffset = 0x72;
constexpr int kMaxKnownVersion = 6; // the newest ACE format the readers know
constexpr int kJet3DefaultCodePage = 936;

// Standard RC4 with the fixed header key; applying it twice restores the input.
void rc4HeaderRange(char *data, int length)
{
    static constexpr uchar key[4] = {0xC7, 0xDA, 0x39, 0x6B};
    rc4(key, 4, reinterpret_cast<uchar *>(data), length);
}

int encodedEnd(int version)
{
    return version == 0 ? kJet3EncodedEnd : kJet4EncodedEnd;
}

// The Jet 4 password is masked with the whole days of the creation date, as a
// 32-bit integer repeated over the 40 bytes. Dates that do not fit give no mask.
std::array<char, 4> passwordMask(double creationDate)
{
    std::array<char, 4> mask{};
    if (std::isfinite(creationDate) && std::fabs(creationDate) < 2147483648.0) {
        const auto days = static_cast<std::int32_t>(std::trunc(creationDate));
        put32(mask.data(), static_cast<std::uint32_t>(days));
    }
    return mask;
}

Error notJet(const QString &fileName, const QString &why)
{
    return Error{ErrorKind::NotJetFile,
                 QCoreApplication::translate("lexivox::jet", "%1 is not a Jet database: %2").arg(fileName, why)};
}

} // namespace

int jet3TextCodePage(int headerCodePage)
{
    if (headerCodePage == 1252 || codecNameForCodePage(headerCodePage).isEmpty())
        return kJet3DefaultCodePage;
    return headerCodePage;
}

QByteArray codecNameForCodePage(int codePage)
{
    switch (codePage) {
    case 874:
        return QByteArrayLiteral("windows-874");
    case 932:
        return QByteArrayLiteral("Shift_JIS");
    case 936:
        return QByteArrayLiteral("GBK");
    case 949:
        return QByteArrayLiteral("windows-949");
    case 950:
        return QByteArrayLiteral("Big5");
    case 1250:
    case 1251:
    case 1252:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
    case 1258:
        return QByteArrayLiteral("windows-") + QByteArray::number(codePage);
    default:
        return {};
    }
}

Result<JetHeaderInfo> decodeJetHeader(const QByteArray &firstBytes, const QString &fileNameForMessages)
{
    if (firstBytes.size() < kVersionOffset + 1)
        return notJet(fileNameForMessages, QCoreApplication::translate("lexivox::jet", "the file is too short"));
    static constexpr char magic[4] = {0x00, 0x01, 0x00, 0x00};
    if (std::memcmp(firstBytes.constData(), magic, sizeof magic) != 0)
        return notJet(fileNameForMessages,
                      QCoreApplication::translate("lexivox::jet", "it does not start with a database header"));

    JetHeaderInfo info;
    info.version = static_cast<std::uint8_t>(firstBytes[kVersionOffset]);
    if (info.version > kMaxKnownVersion)
        return notJet(fileNameForMessages,
                      QCoreApplication::translate("lexivox::jet", "unknown format version %1").arg(info.version));
    const int end = encodedEnd(info.version);
    if (firstBytes.size() < end)
        return notJet(fileNameForMessages, QCoreApplication::translate("lexivox::jet", "the file is too short"));

    QByteArray plain = firstBytes.left(end);
    rc4HeaderRange(plain.data() + kEncodedStart, end - kEncodedStart);
    const char *p = plain.constData();
    info.codePage = little<quint16>(p + kCodePageOffset);
    info.databaseKey = little<quint32>(p + kDatabaseKeyOffset);

    if (info.version == 0) {
        info.creationDate = 0.0;
        QByteArray bytes(p + kPasswordOffset, kJet3PasswordBytes);
        while (!bytes.isEmpty() && bytes.back() == '\0')
            bytes.chop(1);
        info.jet3PasswordBytes = bytes;
        QStringDecoder decoder(codecNameForCodePage(jet3TextCodePage(info.codePage)).constData());
        if (!decoder.isValid())
            decoder = QStringDecoder(codecNameForCodePage(kJet3DefaultCodePage).constData());
        info.password = decoder.decode(bytes);
    } else {
        info.creationDate = little<double>(p + kCreationDateOffset);
        const auto mask = passwordMask(info.creationDate);
        QString password;
        for (int i = 0; i < kJet4PasswordBytes; i += 2) {
            const auto lo = static_cast<std::uint8_t>(p[kPasswordOffset + i] ^ mask[i % 4]);
            const auto hi = static_cast<std::uint8_t>(p[kPasswordOffset + i + 1] ^ mask[(i + 1) % 4]);
            password.append(QChar(static_cast<char16_t>(lo | (hi << 8))));
        }
        while (!password.isEmpty() && password.back() == QChar(u'\0'))
            password.chop(1);
        info.password = password;
    }
    return info;
}

Result<QByteArray> encodeJetHeader(const JetHeaderInfo &info)
{
    if (info.version != 0 && info.version != 1)
        return Error{ErrorKind::InvalidValue,
                     QCoreApplication::translate("lexivox::jet", "Cannot write a database header of format version %1")
                         .arg(info.version)};
    const bool jet3 = info.version == 0;
    QByteArray page(jet3 ? 2048 : 4096, '\0');
    char *p = page.data();
    p[1] = 0x01;
    std::memcpy(p + 4, "Standard Jet DB", 16);
    p[kVersionOffset] = static_cast<char>(info.version);
    put16(p + kCodePageOffset, static_cast<std::uint16_t>(info.codePage));
    put32(p + kDatabaseKeyOffset, 0);

    if (jet3) {
        put16(p + kJet3SortOrderOffset, 0x0409);
        QStringEncoder encoder(codecNameForCodePage(jet3TextCodePage(info.codePage)).constData());
        QByteArray bytes = encoder.encode(info.password);
        if (encoder.hasError() || bytes.size() > kJet3PasswordBytes)
            return Error{ErrorKind::InvalidValue,
                         QCoreApplication::translate("lexivox::jet",
                                                     "The database password must fit in %1 bytes of code page %2")
                             .arg(kJet3PasswordBytes)
                             .arg(info.codePage)};
        std::memcpy(p + kPasswordOffset, bytes.constData(), static_cast<size_t>(bytes.size()));
    } else {
        if (info.password.size() > kJet4PasswordBytes / 2)
            return Error{
                ErrorKind::InvalidValue,
                QCoreApplication::translate("lexivox::jet", "The database password is longer than %1 characters")
                    .arg(kJet4PasswordBytes / 2)};
        for (QChar c : info.password) {
            if (c.isSurrogate() || c.isNull())
                return Error{ErrorKind::InvalidValue,
                             QCoreApplication::translate("lexivox::jet",
                                                         "The database password may hold only characters of the "
                                                         "Basic Multilingual Plane and no NUL")};
        }
        put32(p + kJet4SortOrderOffset, 0x0409);
        putLittle<double>(p + kCreationDateOffset, info.creationDate);
        const auto mask = passwordMask(info.creationDate);
        for (int i = 0; i < kJet4PasswordBytes; i += 2) {
            const char16_t c = i / 2 < info.password.size() ? info.password[i / 2].unicode() : u'\0';
            p[kPasswordOffset + i] = static_cast<char>((c & 0xFF) ^ static_cast<std::uint8_t>(mask[i % 4]));
            p[kPasswordOffset + i + 1] = static_cast<char>((c >> 8) ^ static_cast<std::uint8_t>(mask[(i + 1) % 4]));
        }
    }
    rc4HeaderRange(p + kEncodedStart, encodedEnd(info.version) - kEncodedStart);
    return page;
}

} // namespace lexivox::jet
