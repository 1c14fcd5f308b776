/*
 * Reads database files for the tool and turns their contents into text. Both public readers first
 * open a ReadableFile, which yields the user's own path or that of a temporary clear copy, and
 * pass it with the password to the jet reader as a connection string. The ReadableFile has to stay
 * in scope until the reader is done, since the copy goes with it. Errors from the reader pass
 * through aboutUserFile, which puts the caller's path in place of a temporary one. dumpTable
 * gathers its text through two callbacks, the first of which records the column kinds the second
 * needs.
 */
#include "tools/TableDump.h"

#include "authoring/FieldEscapes.h"
#include "core/FileKind.h"
#include "core/WriteBytes.h"
#include "jet/ConnectionString.h"
#include "scrambler/LibraryFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVariant>

#include <algorithm>
#include <memory>

namespace lexivox::tools {

namespace {

// The path to read a database file through: the file itself when it is not in
// the scrambled form, else a clear copy that lives as long as this object.
class ReadableFile
{
public:
    // Gives an error, or nothing on success; path() is meant to be used only after a success.
    Status open(const QString &file)
    {
        // A FIFO or a device is named for what it is and never read.
        if (const QString what = whatIsNotAFile(file); !what.isEmpty())
            return jet::Error{jet::ErrorKind::Unreadable,
                              QStringLiteral("%1 is %2, not a file").arg(QDir::toNativeSeparators(file), what)};
        if (!QFileInfo(file).isFile())
            return jet::Error{jet::ErrorKind::MissingFile,
                              QStringLiteral("%1 does not exist").arg(QDir::toNativeSeparators(file))};
        // Absolute, because aboutUserFile compares with this same form to tell whether a copy was
        // read.
        m_path = QFileInfo(file).absoluteFilePath();
        if (scrambler::detectForm(file) != scrambler::DetectedForm::Scrambled)
            return std::nullopt;

        m_copyFolder = std::make_unique<QTemporaryDir>();
        // The copy keeps the file's own name: /data/words.mdb becomes words.mdb inside the
        // temporary folder.
        const QString copy = m_copyFolder->filePath(QFileInfo(file).fileName());
        QFile in(file);
        QFile out(copy);
        // Unbuffered, so that a full disk shows up as a failed write below and not later, when the
        // file is closed.
        if (!m_copyFolder->isValid() || !in.open(QIODevice::ReadOnly) ||
            !out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return jet::Error{jet::ErrorKind::Unreadable,
                              QStringLiteral("cannot make a clear copy of %1").arg(QDir::toNativeSeparators(file))};
        const QByteArray bytes = in.readAll();
        if (const auto failed = writeAllBytes(out, bytes))
            return jet::Error{
                jet::ErrorKind::Unreadable,
                QStringLiteral("cannot make a clear copy of %1: %2").arg(QDir::toNativeSeparators(file), *failed)};
        out.close();
        // The copy is closed by now, as flipPath works on it by path.
        const scrambler::FlipResult flip = scrambler::flipPath(copy, scrambler::Form::Clear);
        // The original was detected as scrambled, so any other status means that the copy is not
        // known to be clear.
        if (flip.status != scrambler::FlipStatus::Flipped)
            return jet::Error{jet::ErrorKind::Unreadable,
                              QStringLiteral("cannot unscramble a copy of %1").arg(QDir::toNativeSeparators(file))};
        m_path = copy;
        return std::nullopt;
    }

    const QString &path() const { return m_path; }

private:
    QString m_path;
    // Null when the file is read in place. Otherwise it removes the folder and the clear copy with
    // this object, also after a failed open().
    std::unique_ptr<QTemporaryDir> m_copyFolder;
};

// The reader names the file it opened in its messages; name the user's file instead.
jet::Error aboutUserFile(jet::Error error, const ReadableFile &readable, const QString &file)
{
    // The paths differ only when a clear copy was read; otherwise the message already names the
    // user's file.
    if (readable.path() != QFileInfo(file).absoluteFilePath())
        error.message.replace(QDir::toNativeSeparators(readable.path()), QDir::toNativeSeparators(file));
    return error;
}

} // namespace

QString formatValue(const QVariant &value, jet::ColumnKind kind)
{
    // Comes before the Boolean case, where a NULL would otherwise turn into "false".
    if (value.isNull())
        return {};
    // Decided by the column kind, not the value's type. Any number but 0 counts as true, so 1 and
    // -1 both give "true".
    if (kind == jet::ColumnKind::Boolean)
        return value.toLongLong() != 0 ? QStringLiteral("true") : QStringLiteral("false");
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODate);
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray().toHex());
    case QMetaType::Double:
    case QMetaType::Float:
        // The fewest digits that read back as the same double: 0.1 stays 0.1.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        // Only this branch escapes: the digits, dates and hex made above hold no tab, line break
        // or backslash.
        return authoring::escapeField(value.toString());
    }
}

jet::Result<QStringList> listUserTables(const QString &file, const QString &password, int jet3CodePage,
                                        QString *codePageReason)
{
    ReadableFile readable;
    if (auto error = readable.open(file))
        return *error;
    jet::ReadOptions options;
    options.jet3CodePage = jet3CodePage;
    const auto described = jet::describeDatabase(jet::buildConnectionString(password, readable.path()), options);
    if (!described)
        return aboutUserFile(described.error(), readable, file);
    // Set only on success; after an error the caller's string is left as it was.
    if (codePageReason)
        *codePageReason = described.value().codePageReason;
    return described.value().tables;
}

Status dumpTable(const QString &file, const QString &table, const QString &password, QTextStream &out, int jet3CodePage,
                 QString *codePageReason)
{
    ReadableFile readable;
    if (auto error = readable.open(file))
        return error;
    jet::ReadOptions options;
    options.jet3CodePage = jet3CodePage;
    // Costs an extra pass over the database, so it is made only when the caller asks for the
    // reason. The reason is then set even if reading the rows fails afterwards.
    if (codePageReason) {
        const auto described = jet::describeDatabase(jet::buildConnectionString(password, readable.path()), options);
        if (!described)
            return aboutUserFile(described.error(), readable, file);
        *codePageReason = described.value().codePageReason;
    }
    // The rows are formatted as they are read and never kept as values; the
    // text goes out only once the whole table was read, so that a damaged
    // table gives its error and no part of the table.
    QString text;
    // Filled by `header` and indexed by `row`, so the header has to arrive before the first row,
    // with one column for each value.
    std::vector<jet::ColumnKind> kinds;
    const auto header = [&](const std::vector<jet::ColumnInfo> &columns) {
        QStringList fields;
        for (const jet::ColumnInfo &column : columns) {
            fields.append(authoring::escapeField(column.name));
            kinds.push_back(column.kind);
        }
        text += fields.join(u'\t') + u'\n';
    };
    const auto row = [&](const std::vector<QVariant> &values) -> Status {
        for (size_t i = 0; i < values.size(); ++i) {
            // A tab goes between fields whatever they hold, so 5, NULL, 7 becomes 5, two tabs, 7
            // and the columns stay aligned.
            if (i > 0)
                text += u'\t';
            text += formatValue(values[i], kinds[i]);
        }
        text += u'\n';
        return std::nullopt;
    };
    if (auto error =
            jet::forEachRow(table, jet::buildConnectionString(password, readable.path()), options, header, row))
        return aboutUserFile(*error, readable, file);
    out << text;
    return std::nullopt;
}

} // namespace lexivox::tools
