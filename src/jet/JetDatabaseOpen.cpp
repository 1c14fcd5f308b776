#include "jet/JetDatabaseContents.h"

#include "core/FileKind.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace lexivox::jet {

JetDatabase::JetDatabase(QString path, std::unique_ptr<Contents> contents)
    : m_path(std::move(path)), m_contents(std::move(contents))
{
}

JetDatabase::~JetDatabase() = default;

namespace {

// How many bytes at the head of a file its scrambled form stores bit-reversed.
constexpr qsizetype kReversedHeadBytes = 72;

// The header of a file of `size` bytes that starts with `head`.
Result<JetHeaderInfo> checkedHeader(const QString &path, const QByteArray &head, qint64 size)
{
    auto header = decodeJetHeader(head, path);
    if (!header)
        return header.error();
    const int version = header.value().version;
    if (version != kJet3 && version != kJet4)
        return Error{ErrorKind::NotJetFile,
                     QCoreApplication::translate(
                         "lexivox::jet", "The database file %1 is an Access 2007 or later database, not a Jet 3 or "
                                         "Jet 4 database")
                         .arg(path)};
    const qint64 page = (version == kJet3 ? JetFormat::jet3Format() : JetFormat::jet4()).pageSize;
    const int jet = version == kJet3 ? 3 : 4;
    const qint64 least = (kCatalogPage + 1) * page; // the header, one page, the catalog
    if (size < least)
        return damaged(path,
                       QCoreApplication::translate(
                           "lexivox::jet", "it is %1 bytes long, shorter than the %2 bytes (%3 pages of %4 bytes) of "
                                           "the smallest Jet %5 file: it is cut short")
                           .arg(size)
                           .arg(least)
                           .arg(kCatalogPage + 1)
                           .arg(page)
                           .arg(jet));
    if (size % page != 0)
        return damaged(
            path,
            QCoreApplication::translate("lexivox::jet",
                                        "it is %1 bytes long, but a Jet %2 file is a whole number of pages of %3 "
                                        "bytes (here %4 or %5 bytes): it is cut short, or %6 too long")
                .arg(size)
                .arg(jet)
                .arg(page)
                .arg(size / page * page)
                .arg(size / page * page + page)
                .arg(size % page == 1 ? QCoreApplication::translate("lexivox::jet", "1 byte")
                                      : QCoreApplication::translate("lexivox::jet", "%1 bytes").arg(size % page)));
    return header;
}

Error wrongPassword(const QString &path)
{
    return Error{ErrorKind::WrongPassword,
                 QCoreApplication::translate("lexivox::jet", "wrong library password for %1").arg(path)};
}

} // namespace

Result<std::unique_ptr<JetDatabase>>
JetDatabase::open(const QString &path, const QString &password, int jet3CodePage,
                  const std::function<Result<std::unique_ptr<QFile>>()> &openFile, bool scrambledHead)
{
    std::unique_ptr<QFile> file;
    if (openFile) {
        // The opener never opens anything but a regular file.
        Result<std::unique_ptr<QFile>> opened = openFile();
        if (!opened && opened.error().kind == ErrorKind::MissingFile)
            return Error{ErrorKind::MissingFile,
                         QCoreApplication::translate("lexivox::jet", "The database file %1 does not exist").arg(path)};
        if (!opened)
            return Error{ErrorKind::Unreadable,
                         QCoreApplication::translate("lexivox::jet", "Cannot read the database file %1: %2")
                             .arg(path, opened.error().message)};
        file = std::move(opened).value();
    } else {
        const QFileInfo info(path);
        if (!info.exists())
            return Error{ErrorKind::MissingFile,
                         QCoreApplication::translate("lexivox::jet", "The database file %1 does not exist").arg(path)};
        // Never opened when it is no file: a FIFO or a device would be read forever.
        if (const QString what = whatIsNotAFile(path); !what.isEmpty())
            return Error{
                ErrorKind::Unreadable,
                QCoreApplication::translate("lexivox::jet", "The database file %1 is %2, not a file").arg(path, what)};
        // Pages are read on demand through this handle, kept until the database is closed.
        file = std::make_unique<QFile>(path);
    }
    auto unreadable = [&path, &file] {
        return Error{ErrorKind::Unreadable,
                     QCoreApplication::translate("lexivox::jet", "Cannot read the database file %1: %2")
                         .arg(path, file->errorString())};
    };
    if (!file->isOpen() && !file->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return unreadable();
    const qint64 size = file->size();
    QByteArray head = file->read(kJetHeaderBytes);
    if (file->error() != QFileDevice::NoError)
        return unreadable();
    // Only the header holds bytes of the reversed head; no page read later does.
    if (scrambledHead) {
        for (qsizetype i = 0; i < std::min<qsizetype>(head.size(), kReversedHeadBytes); ++i) {
            auto b = static_cast<quint8>(head[i]);
            b = static_cast<quint8>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
            b = static_cast<quint8>((b & 0xCC) >> 2 | (b & 0x33) << 2);
            b = static_cast<quint8>((b & 0xAA) >> 1 | (b & 0x55) << 1);
            head[i] = static_cast<char>(b);
        }
    }
    auto header = checkedHeader(path, head, size);
    if (!header)
        return header.error();
    auto contents = std::make_unique<Contents>();
    contents->version = header.value().version;
    const JetFormat &format = contents->version == kJet3 ? JetFormat::jet3Format() : JetFormat::jet4();
    contents->pages = std::make_unique<PageReader>(std::move(file), size, format, header.value().databaseKey);
    contents->header = std::move(header).value();
    return finishOpen(path, std::move(contents), password, jet3CodePage);
}

Result<std::unique_ptr<JetDatabase>> JetDatabase::openInMemory(const QByteArray &bytes, const QString &name,
                                                               const QString &password, int jet3CodePage)
{
    auto header = checkedHeader(name, bytes.left(kJetHeaderBytes), bytes.size());
    if (!header)
        return header.error();
    auto contents = std::make_unique<Contents>();
    contents->version = header.value().version;
    const JetFormat &format = contents->version == kJet3 ? JetFormat::jet3Format() : JetFormat::jet4();
    contents->pages = std::make_unique<PageReader>(bytes, format, header.value().databaseKey);
    contents->header = std::move(header).value();
    return finishOpen(name, std::move(contents), password, jet3CodePage);
}

Result<std::unique_ptr<JetDatabase>> JetDatabase::finishOpen(QString path, std::unique_ptr<Contents> contents,
                                                             const QString &password, int jet3CodePage)
{
    // Like the database engine: a file without a password opens whatever password is given.
    const JetHeaderInfo &header = contents->header;
    const bool jet3 = contents->version == kJet3;
    const QByteArray &jet3Password = header.jet3PasswordBytes;
    bool jet3PasswordAscii = true;
    for (const char c : jet3Password)
        jet3PasswordAscii = jet3PasswordAscii && static_cast<uchar>(c) < 0x80;
    if (!jet3 && !header.password.isEmpty() && header.password != password)
        return wrongPassword(path);
    if (jet3 && jet3PasswordAscii && !jet3Password.isEmpty() && QString::fromLatin1(jet3Password) != password)
        return wrongPassword(path);

    auto catalog = readCatalog(*contents->pages);
    if (!catalog)
        return damaged(path, catalog.error().message);
    contents->catalog = std::move(catalog).value();
    for (const CatalogEntry &entry : contents->catalog) {
        if (entry.isUserTable())
            contents->tables.push_back(entry);
    }

    if (jet3) {
        contents->codePage = chooseJet3CodePage(header.codePage, contents->sampleText(), jet3CodePage);
        QByteArray codec = codecNameForCodePage(contents->codePage.codePage);
        if (codec.isEmpty())
            return Error{
                ErrorKind::InvalidValue,
                QCoreApplication::translate("lexivox::jet", "Code page %1 for %2 is not one this program knows")
                    .arg(contents->codePage.codePage)
                    .arg(path)};
        contents->decoder = QStringDecoder(codec.constData());
        if (!contents->decoder.isValid())
            return Error{ErrorKind::InvalidValue,
                         QCoreApplication::translate("lexivox::jet", "Code page %1 for %2 cannot be read here")
                             .arg(contents->codePage.codePage)
                             .arg(path)};
        qCDebug(lcJet) << "Jet 3 file" << path << "read in" << contents->codePage.reason;
        if (!jet3PasswordAscii && contents->text(jet3Password) != password)
            return wrongPassword(path);
    }
    for (const CatalogEntry &entry : contents->tables)
        contents->names.append(contents->text(entry.rawName));
    contents->checked.resize(contents->tables.size());
    qCDebug(lcJet) << "opened" << path << (jet3 ? "(Jet 3)" : "(Jet 4)") << contents->pages->pageCount() << "pages"
                   << (contents->pages->encrypted() ? "encrypted" : "") << contents->names.size() << "user tables";
    return std::unique_ptr<JetDatabase>(new JetDatabase(std::move(path), std::move(contents)));
}

} // namespace lexivox::jet
