#include "ReadEverything.h"

#include "jet/JetHeader.h"
#include "jet/JetDatabase.h"
#include "jet/SourceParser.h"

#include <QFile>

namespace lexivox::fuzz {
namespace {

bool integerKind(jet::ColumnKind kind)
{
    return kind == jet::ColumnKind::Byte || kind == jet::ColumnKind::Integer || kind == jet::ColumnKind::LongInteger;
}

// Forces every value into a form a caller would use, so that a value the
// reader left half made is met here rather than later.
qsizetype touch(const jet::TableData &data)
{
    qsizetype characters = 0;
    for (const auto &row : data.rows) {
        for (const QVariant &value : row)
            characters += value.toString().size() + value.toByteArray().size();
    }
    return characters;
}

} // namespace

Status readEverything(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error{ErrorKind::Unreadable, file.errorString()};
    // The password the header holds, so that inputs get past the check.
    const auto header = jet::decodeJetHeader(file.read(jet::kJetHeaderBytes), path);
    file.close();
    if (!header)
        return header.error();

    auto database = jet::JetDatabase::open(path, header.value().password);
    if (!database)
        return database.error();
    const auto &db = *database.value();
    for (const QString &table : db.userTables()) {
        jet::ParsedSource whole;
        whole.table = table;
        whole.plainName = true;
        auto data = db.read(whole);
        if (!data)
            return data.error();
        touch(data.value());

        for (const jet::ColumnInfo &column : data.value().columns) {
            if (!integerKind(column.kind))
                continue;
            jet::ParsedSource filtered = whole;
            filtered.filter = jet::SourceFilter{column.name, 1};
            auto rows = db.read(filtered);
            if (!rows)
                return rows.error();
            touch(rows.value());
            break;
        }
    }
    return {};
}

} // namespace lexivox::fuzz
