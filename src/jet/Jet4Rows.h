#pragma once

// The writer's tables before they are placed on pages: where each column
// lies in a row, and the rows encoded as Jet 4 rows.

#include "jet/Jet4Writer.h"
#include "jet/JetError.h"
#include "jet/JetFormat.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace lexivox::jet::writer {

struct ColumnLayout
{
    QString name;
    JetType type;
    int maxChars = 0; // Text only
    int length = 0;   // bytes in the fixed area, or the Text limit in bytes
    int fixedOffset = 0;
    int varIndex = -1; // -1 for fixed-length columns
};

struct TableLayout
{
    QString name;
    bool system = false;
    std::vector<ColumnLayout> columns;
    int fixedSize = 0;
    int varCount = 0;
};

// A table's rows, encoded back to back, and the end offset of each.
struct EncodedRows
{
    QByteArray bytes;
    std::vector<int> ends;
};

Error invalid(const QString &message);
QString quoted(const QString &name);
void append16(QByteArray &out, std::uint16_t v);
// Why a table or column name cannot be written, or nothing.
std::optional<QString> nameProblem(const QString &name);
// Each column's type, length and place in a row.
Status layoutTable(const TableSpec &spec, TableLayout &layout);
// The rows encoded back to back; a table larger than `maxBytes` is refused.
Status encodeRows(const TableLayout &layout, const std::vector<std::vector<QVariant>> &rows, EncodedRows &encoded,
                  qint64 maxBytes);

} // namespace lexivox::jet::writer
