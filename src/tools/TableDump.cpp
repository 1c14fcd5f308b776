#include "tools/TableDump.h"

#include "authoring/FieldEscapes.h"
#include "core/FileKind.h"
#include "core/LibraryLayout.h"
#include "jet/ConnectionString.h"
#include "scrambler/LibraryFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QVariant>

#include <algorithm>

namespace lexivox::tools {

namespace {

// How a database file is read: where it lies, page by page, a scrambled
// file's head made clear as the reader reads it. No clear copy of a scrambled
// database is ever written anywhere (nor held whole in memory), so a run
// killed at any moment leaves nothing behind.
class ReadableFile
{
public:
    Status open(const QString &file)
    {
        // A FIFO or a device is named for what it is and never read.
        if (const QString what = whatIsNotAFile(file); !what.isEmpty())
            return Error{ErrorKind::Unreadable, QCoreApplication::translate("lexivox::tools", "%1 is %2, not a file")
                                                    .arg(QDir::toNativeSeparators(file), what)};
        if (!QFileInfo(file).isFile())
            return Error{
                ErrorKind::MissingFile,
                QCoreApplication::translate("lexivox::tools", "%1 does not exist").arg(QDir::toNativeSeparators(file))};
        if (const qint64 size = QFileInfo(file).size(); size > layout::kLargestDatabaseBytes)
            return Error{ErrorKind::NotJetFile,
                         QCoreApplication::translate("lexivox::tools",
                                                     "%1 is %2 bytes, more than the %3 a Jet database can hold")
                             .arg(QDir::toNativeSeparators(file))
                             .arg(size)
                             .arg(layout::sizeInWords(layout::kLargestDatabaseBytes))};
        m_path = QFileInfo(file).absoluteFilePath();
        m_options.scrambledHead = scrambler::detectForm(file) == scrambler::DetectedForm::Scrambled;
        return std::nullopt;
    }

    // The file's path: the reader opens it, or names it in its messages.
    const QString &path() const { return m_path; }
    // The options to read it with, `jet3CodePage` added.
    jet::ReadOptions options(int jet3CodePage) const
    {
        jet::ReadOptions options = m_options;
        options.jet3CodePage = jet3CodePage;
        return options;
    }

private:
    QString m_path;
    jet::ReadOptions m_options;
};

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

Result<QStringList> listUserTables(const QString &file, const QString &password, int jet3CodePage,
                                   QString *codePageReason, std::vector<jet::DamagedTable> *damaged)
{
    ReadableFile readable;
    if (auto error = readable.open(file))
        return *error;
    const auto described =
        jet::describeDatabase(jet::buildConnectionString(password, readable.path()), readable.options(jet3CodePage));
    if (!described)
        return described.error();
    if (codePageReason)
        *codePageReason = described.value().codePageReason;
    if (damaged) {
        auto found = jet::findDamagedTables(jet::buildConnectionString(password, readable.path()),
                                            readable.options(jet3CodePage));
        if (!found)
            return found.error();
        *damaged = std::move(found).value();
    }
    return described.value().tables;
}

Status dumpTable(const QString &file, const QString &table, const QString &password, QTextStream &out, int jet3CodePage,
                 QString *codePageReason)
{
    ReadableFile readable;
    if (auto error = readable.open(file))
        return error;
    const jet::ReadOptions options = readable.options(jet3CodePage);
    if (codePageReason) {
        const auto described = jet::describeDatabase(jet::buildConnectionString(password, readable.path()), options);
        if (!described)
            return described.error();
        *codePageReason = described.value().codePageReason;
    }
    // The rows are formatted as they are read and go out as they are
    // formatted, a few thousand characters at a time: nothing of the table is
    // kept, whatever its size. A table damaged in its middle gives the rows
    // before the damage, then its error (and the tool's failing exit status).
    constexpr qsizetype kChunk = 32 * 1024;
    QString text;
    text.reserve(kChunk + 1024);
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
            if (i > 0)
                text += u'\t';
            text += formatValue(values[i], kinds[i]);
        }
        text += u'\n';
        if (text.size() >= kChunk) {
            out << text;
            text.resize(0); // the room stays for the next rows
        }
        return std::nullopt;
    };
    if (auto error =
            jet::forEachRow(table, jet::buildConnectionString(password, readable.path()), options, header, row)) {
        out << text;
        out.flush();
        return error;
    }
    out << text;
    return std::nullopt;
}

} // namespace lexivox::tools
