#include "support/LibraryFixture.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSettings>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lexivox::testsupport {

namespace {

using jet::ColumnSpec;
using jet::TableSpec;
using jet::WriteType;

ColumnSpec integer(const QString &name)
{
    return {name, WriteType::Integer, 0};
}

ColumnSpec longInteger(const QString &name)
{
    return {name, WriteType::LongInteger, 0};
}

ColumnSpec text(const QString &name, int maxLength = 100)
{
    return {name, WriteType::Text, maxLength};
}

QString defaultFeature(int bookNumber)
{
    return QStringLiteral("Book%1Words").arg(bookNumber);
}

quint32 seedOf(const QString &seed)
{
    return static_cast<quint32>(qHash(seed, 7));
}

std::optional<QString> writeMediaFile(const QString &folder, const QString &name, const QByteArray &bytes,
                                      bool scramble)
{
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot create %1").arg(folder);
    const QString path = QDir(folder).filePath(name);
    if (!writeBytes(path, bytes))
        return QStringLiteral("cannot write %1").arg(path);
    if (scramble) {
        const auto flipped = scrambler::flipPath(path, scrambler::Form::Scrambled);
        if (!flipped.ok())
            return flipped.error().message;
    }
    return std::nullopt;
}

} // namespace

LibraryFixture LibraryFixture::fromBooks(const std::vector<FixtureBook> &books, const QString &caption)
{
    LibraryFixture fixture;

    TableSpec feature{QStringLiteral("FeatureTable"),
                      {text(QStringLiteral("FeatureCaption")), integer(QStringLiteral("BookNum")),
                       integer(QStringLiteral("LastBook")), integer(QStringLiteral("LastUnit"))},
                      {{caption, static_cast<int>(books.size()), 1, 1}}};
    TableSpec bookTable{QStringLiteral("BookTable"),
                        {longInteger(QStringLiteral("BookID")), text(QStringLiteral("BookName")),
                         integer(QStringLiteral("TotalUnit")), text(QStringLiteral("BookFeature"), 64)},
                        {}};
    TableSpec unitTable{QStringLiteral("UnitTable"),
                        {longInteger(QStringLiteral("UnitID")), longInteger(QStringLiteral("BookID")),
                         text(QStringLiteral("UnitCaption"))},
                        {}};
    std::vector<TableSpec> wordTables;

    int unitId = 0;
    int wordId = 0;
    for (std::size_t b = 0; b < books.size(); ++b) {
        const FixtureBook &book = books[b];
        const int bookNumber = static_cast<int>(b) + 1;
        const QString featureName = book.feature.isEmpty() ? defaultFeature(bookNumber) : book.feature;
        bookTable.rows.push_back({bookNumber, book.name, static_cast<int>(book.units.size()), featureName});

        TableSpec words{featureName,
                        {longInteger(QStringLiteral("WordID")), longInteger(QStringLiteral("UnitID")),
                         text(QStringLiteral("English")), text(QStringLiteral("Chinese"))},
                        {}};
        for (std::size_t u = 0; u < book.units.size(); ++u) {
            unitTable.rows.push_back({++unitId, bookNumber, book.units[u].caption});
            for (const FixtureWord &word : book.units[u].words)
                words.rows.push_back({++wordId, static_cast<int>(u) + 1, word.english, word.chinese});
        }
        // Two books may share one word table.
        auto same = std::find_if(wordTables.begin(), wordTables.end(),
                                 [&](const TableSpec &t) { return t.name == featureName; });
        if (same == wordTables.end())
            wordTables.push_back(std::move(words));
        else
            same->rows.insert(same->rows.end(), words.rows.begin(), words.rows.end());
    }

    fixture.tables.push_back(std::move(feature));
    fixture.tables.push_back(std::move(bookTable));
    fixture.tables.push_back(std::move(unitTable));
    for (TableSpec &t : wordTables)
        fixture.tables.push_back(std::move(t));
    return fixture;
}

LibraryFixture LibraryFixture::oneUnit(const std::vector<FixtureWord> &words)
{
    return fromBooks({{QStringLiteral("Book 1"), {{QStringLiteral("Unit 1"), words}}, {}}});
}

TableSpec *LibraryFixture::table(const QString &name)
{
    auto it = std::find_if(tables.begin(), tables.end(), [&](const TableSpec &t) { return t.name == name; });
    return it == tables.end() ? nullptr : &*it;
}

void LibraryFixture::removeTable(const QString &name)
{
    std::erase_if(tables, [&](const TableSpec &t) { return t.name == name; });
}

void LibraryFixture::addPicture(const QString &english, QSize size)
{
    pictures.push_back({english, size});
}

void LibraryFixture::addRecording(const QString &english)
{
    recordings.push_back(english);
}

void LibraryFixture::addMediaForEveryWord(QSize size)
{
    QStringList seen;
    for (const TableSpec &t : tables) {
        const auto column = std::find_if(t.columns.begin(), t.columns.end(),
                                         [](const ColumnSpec &c) { return c.name == QLatin1String("English"); });
        if (column == t.columns.end())
            continue;
        const auto index = static_cast<std::size_t>(column - t.columns.begin());
        for (const auto &row : t.rows) {
            const QString english = index < row.size() ? row[index].toString() : QString();
            if (english.isEmpty() || seen.contains(english))
                continue;
            seen.push_back(english);
            addPicture(english, size);
            addRecording(english);
        }
    }
}

std::optional<QString> LibraryFixture::write(const QString &folder) const
{
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot create %1").arg(folder);
    const QDir dir(folder);

    if (writeDatabase) {
        jet::Jet4Writer writer;
        writer.setPassword(password);
        for (const TableSpec &t : tables)
            writer.addTable(t);
        const QString path = dir.filePath(QStringLiteral("dbEnglishword.mdb"));
        if (auto error = writer.writeFile(path))
            return error->message;
        if (scramble) {
            const auto flipped = scrambler::flipPath(path, scrambler::Form::Scrambled);
            if (!flipped.ok())
                return flipped.error().message;
        }
    }

    if (writeSettings) {
        QSettings settings(dir.filePath(QStringLiteral("lexivox.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("library/password"), settingsPassword);
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return QStringLiteral("cannot write %1").arg(settings.fileName());
    }

    // Both media folders exist even when empty, as in an installed library.
    for (const QString &sub : {pictureFolder, voiceFolder}) {
        if (!dir.mkpath(sub))
            return QStringLiteral("cannot create %1").arg(dir.filePath(sub));
    }
    for (const Picture &picture : pictures) {
        if (auto error = writeMediaFile(dir.filePath(pictureFolder), picture.english + pictureSuffix,
                                        makeJpeg(picture.size, picture.english), scramble))
            return error;
    }
    for (const QString &english : recordings) {
        if (auto error = writeMediaFile(dir.filePath(voiceFolder), english + voiceSuffix,
                                        recordingBytes.value(english, makeWav(english)), scramble))
            return error;
    }
    return std::nullopt;
}

int columnIndex(const TableSpec &table, const QString &column)
{
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        if (table.columns[i].name == column)
            return static_cast<int>(i);
    }
    qFatal("fixture table %s has no column %s", qPrintable(table.name), qPrintable(column));
}

void dropColumn(TableSpec &table, const QString &column)
{
    const auto index = static_cast<std::size_t>(columnIndex(table, column));
    table.columns.erase(table.columns.begin() + static_cast<std::ptrdiff_t>(index));
    for (auto &row : table.rows)
        row.erase(row.begin() + static_cast<std::ptrdiff_t>(index));
}

void setValue(TableSpec &table, int row, const QString &column, const QVariant &value)
{
    table.rows.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(columnIndex(table, column))) = value;
}

QVariant valueAt(const TableSpec &table, int row, const QString &column)
{
    return table.rows.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(columnIndex(table, column)));
}

QByteArray makeJpeg(QSize size, const QString &seed)
{
    const quint32 s = seedOf(seed);
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(s & 0xFF, (s >> 8) & 0xFF, (s >> 16) & 0xFF));
    {
        QPainter painter(&image);
        painter.fillRect(QRect(QPoint(0, 0), size / 2), QColor::fromRgb(255 - (s & 0xFF), 128, (s >> 24) & 0xFF));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    if (!writer.write(image))
        qFatal("cannot encode a JPEG: %s", qPrintable(writer.errorString()));
    return bytes;
}

QByteArray makeWav(const QString &seed, int milliseconds)
{
    constexpr int kRate = 8000;
    const int samples = kRate * milliseconds / 1000;
    const double frequency = 200.0 + seedOf(seed) % 800;
    QByteArray data(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        const auto v = static_cast<qint16>(8000.0 * std::sin(2.0 * std::numbers::pi * frequency * i / kRate));
        qToLittleEndian(v, data.data() + 2 * i);
    }

    QByteArray wav;
    auto put32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    auto put16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    put32(static_cast<quint32>(36 + data.size()));
    wav.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(kRate);
    put32(kRate * 2);
    put16(2);
    put16(16);
    wav.append("data");
    put32(static_cast<quint32>(data.size()));
    wav.append(data);
    return wav;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size() && file.flush();
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString databasePath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("dbEnglishword.mdb"));
}

std::shared_ptr<const folder::LibraryFolder> openFolder(const QString &folder)
{
    auto opened = folder::LibraryFolder::open(folder);
    return opened ? std::move(opened).value() : nullptr;
}

QString picturePath(const QString &folder, const QString &english)
{
    return QDir(folder).filePath(QStringLiteral("Pics/") + english + QStringLiteral(".jpg"));
}

QString recordingPath(const QString &folder, const QString &english)
{
    return QDir(folder).filePath(QStringLiteral("voice/") + english + QStringLiteral(".wav"));
}

scrambler::DetectedForm formOf(const QString &path)
{
    return scrambler::detectForm(path);
}

QStringList filesNotScrambled(const QString &folder)
{
    QStringList result;
    const QDir dir(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = dir.relativeFilePath(path);
        if (relative == QLatin1String("lexivox.ini"))
            continue;
        if (scrambler::detectForm(path) != scrambler::DetectedForm::Scrambled)
            result.push_back(relative);
    }
    result.sort();
    return result;
}

QByteArray describeSnapshot(const FolderSnapshot &files, const std::map<QString, QDateTime> &times)
{
    QStringList entries;
    for (const auto &[name, bytes] : files) {
        QString entry =
            QStringLiteral("%1 (%2 bytes, %3")
                .arg(name)
                .arg(bytes.size())
                .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().left(8)));
        if (const auto time = times.find(name); time != times.end())
            entry += QStringLiteral(", ") + time->second.toString(Qt::ISODateWithMs);
        entries.append(entry + QLatin1Char(')'));
    }
    return QStringLiteral("{%1}").arg(entries.join(QStringLiteral(", "))).toUtf8();
}

FolderSnapshot snapshot(const QString &folder)
{
    FolderSnapshot files;
    const QDir dir(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[dir.relativeFilePath(path)] = readBytes(path);
    }
    return files;
}

QStringList fileNames(const FolderSnapshot &files)
{
    QStringList names;
    for (const auto &entry : files)
        names.append(entry.first);
    return names;
}

QStringList filesChangedSince(const FolderSnapshot &before, const QString &folder)
{
    const FolderSnapshot now = snapshot(folder);
    QStringList changed;
    for (const auto &[name, bytes] : before) {
        auto it = now.find(name);
        if (it == now.end() || it->second != bytes)
            changed.push_back(name);
    }
    for (const auto &entry : now) {
        if (!before.contains(entry.first))
            changed.push_back(entry.first);
    }
    changed.sort();
    return changed;
}

} // namespace lexivox::testsupport

char *toString(const lexivox::testsupport::FolderSnapshot &files)
{
    return qstrdup(lexivox::testsupport::describeSnapshot(files).constData());
}
