#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

// A small Jet 3 (Access 97) file builder for the reader's tests: every column type
// a Jet 3 file holds, memo and OLE values inline, in one long-value row or in a
// chain of rows. Rows must stay under 256 bytes (no jump table is written).
namespace lexivox::jet::test {

enum Jet3Type : int {
    Jet3Bool = 0x01,
    Jet3Byte = 0x02,
    Jet3Integer = 0x03,
    Jet3Long = 0x04,
    Jet3Currency = 0x05, // value: qint64, the amount times 10000
    Jet3Single = 0x06,
    Jet3Double = 0x07,
    Jet3DateTime = 0x08, // value: double, days since 1899-12-30
    Jet3Binary = 0x09,   // value: QByteArray
    Jet3Text = 0x0A,     // value: QString, stored in the builder's code page
    Jet3Ole = 0x0B,      // value: QByteArray
    Jet3Memo = 0x0C,     // value: QString
    Jet3Guid = 0x0F,     // value: QByteArray of 16 bytes as stored
};

struct Jet3Column
{
    QString name;
    Jet3Type type;
    int length = 0; // bytes, Text and Binary only
};

struct Jet3Table
{
    QString name;
    std::vector<Jet3Column> columns;
    // A null QVariant for NULL. A row of fewer values is written the way a row is
    // that was stored before the table's last columns were added.
    std::vector<std::vector<QVariant>> rows;
};

struct Jet3File
{
    QString password;
    int headerCodePage = 1252;             // what page 0 says
    QByteArray textCodec = "GBK";          // how names and text are really stored
    std::vector<Jet3Table> tables;
};

QByteArray buildJet3(const Jet3File &file);

// One column of every type a Jet 3 file holds, in type order: Flag, Small,
// Int, Long, Money, Single, Double, When, Bytes (binary, 20), Text (40), Ole,
// Memo, Guid.
std::vector<Jet3Column> jet3EveryColumnType();

} // namespace lexivox::jet::test
