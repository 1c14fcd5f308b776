#pragma once

// The structures of a Jet file, read page by page: row slots, usage maps,
// table definitions, rows and the catalog. Nothing of the file is followed
// before it is checked: a page beyond the end of the file, a slot outside its
// page, a map of an unknown kind or a row whose parts overlap is an error
// (ErrorKind::NotJetFile, with a message that says what is wrong), never a
// silent end of the table.

#include "jet/JetError.h"
#include "jet/JetPages.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <vector>

namespace lexivox::jet {

// One row slot of a data page. A deleted slot is reported as deleted whatever
// its offset (Access leaves the page size there once the row's space is
// reclaimed); a row's length runs to the start of the row of the slot before.
struct RowSlot
{
    enum class State
    {
        Row,
        Deleted,
        Overflow, // the row holds where the row really is: its row byte, then a 3-byte page
    };
    State state = State::Row;
    int start = 0;
    int length = 0;
};

// The number of row slots of a data page, checked to fit in the page.
Result<int> rowSlotCount(QByteArrayView page, const JetFormat &format);
Result<RowSlot> rowSlot(QByteArrayView page, const JetFormat &format, int slot);

// The bytes of the row `pageRow` (page << 8 | row) points at, whatever the
// flags of its slot; the page must be a data page.
Result<QByteArray> rowAt(const PageReader &pages, quint32 pageRow);

// The pages a usage map lists, in order. Type 0: a start page and a bitmap
// inline; type 1: bitmap pages (type 5), each covering (page size - 4) * 8
// pages from its place in the list. Every listed page must exist.
Result<std::vector<qint64>> usageMapPages(QByteArrayView map, const PageReader &pages);

struct ColumnDefinition
{
    QByteArray rawName; // as stored: UTF-16 / compressed (Jet 4) or code-page bytes (Jet 3)
    int type = 0;
    int number = 0;   // gives the column order and the null-mask bit
    int varIndex = 0; // variable-length columns
    int fixedOffset = 0;
    int length = 0;
    bool fixed = false;
    int precision = 0; // Numeric
    int scale = 0;     // Numeric
};

struct TableDefinition
{
    qint64 page = 0;
    qint64 rowCount = 0; // as the definition says
    int varColumns = 0;
    std::vector<ColumnDefinition> columns; // in column-number order
    quint32 usageMap = 0;                  // pg_row of the owned-pages map
};

// The definition that starts on `page` (continuation pages followed and checked).
Result<TableDefinition> readTableDefinition(const PageReader &pages, qint64 page);

// Where one column's value lies in a row; `present` false is NULL. A Boolean
// has no bytes: `present` is its value.
struct FieldPlace
{
    bool present = false;
    int start = 0;
    int length = 0;
};

// The places of every column (in the definition's order) in one row, or an
// error when the row's parts do not fit in it. A column added after the row
// was written is NULL there.
Status crackRow(QByteArrayView row, const TableDefinition &table, const JetFormat &format,
                std::vector<FieldPlace> &places);

// What crackRow works out for every row of a table, worked out once: the
// cracker tells whether crackRow takes a row, and where one column lies in it,
// without the places of the others.
class RowCracker
{
public:
    RowCracker(const TableDefinition &table, const JetFormat &format);

    // False exactly when crackRow refuses the row; otherwise `place` is what
    // crackRow gives column `column` (an index into the definition's columns).
    bool check(QByteArrayView row, size_t column, FieldPlace &place) const;
    // False exactly when crackRow refuses the row; otherwise `places` are
    // crackRow's places of every column.
    bool crack(QByteArrayView row, std::vector<FieldPlace> &places) const;

private:
    // Where the parts of a sound Jet 4 row lie.
    struct RowParts
    {
        const uchar *bytes = nullptr;
        int rowColumns = 0;
        int maskAt = 0;
        int rowVar = 0;
        int rowFixed = 0;
        const uchar *firstOffset = nullptr; // variable offset i lies 2 i bytes before it
    };
    bool sound(QByteArrayView row, RowParts &parts) const;
    FieldPlace placeOf(size_t column, const RowParts &parts) const;

    const TableDefinition *m_table;
    const JetFormat *m_format;
    bool m_jet4 = true;
    int m_firstVariableNumber = 0;     // no row below it in columns has a trailer
    std::vector<int> m_fixedEnds;      // [k]: the end of the first k fixed columns, the furthest
    std::vector<int> m_variableIndexes; // of the variable columns, ascending, each once
    struct Column
    {
        int number = 0;
        bool fixed = false;
        int fixedRank = 0; // among the fixed columns
        int start = 0;     // fixed: where it lies
        int length = 0;
        int varIndex = 0;
    };
    std::vector<Column> m_columns;
};

// Every live row of a table in file order: the pages of its usage map (each
// a data page of this table), their slots in order, deleted slots skipped and
// overflow slots followed. `row` gets each row's bytes (valid during the call).
Status scanRows(const PageReader &pages, const TableDefinition &table,
                const std::function<Status(QByteArrayView row)> &row);

// The pages a table's usage map lists, checked as scanRows checks them before
// its first row (its map row found, every listed page in the file).
Result<std::vector<qint64>> tablePages(const PageReader &pages, const TableDefinition &table);

// The same scan over the pages tablePages() gave for this table. Pages that
// follow one another in the file are read together, PageReader::kMaxRunPages
// at most at a time.
Status scanRows(const PageReader &pages, const TableDefinition &table, const std::vector<qint64> &listed,
                const std::function<Status(QByteArrayView row)> &row);

// A whole-number column (an index into the definition's columns) compared on
// a row's bytes: `width` little-endian bytes (1: a Byte, unsigned; 2 or 4:
// signed) that must hold `value`.
struct RawEquals
{
    size_t column = 0;
    int width = 0;
    qint64 value = 0;
};

// The same scan, handing on only the rows that may hold the value: a row that
// crackRow takes, whose column is NULL or holds another value in its first
// `width` bytes, is passed over; every other row (a damaged one too) is
// handed on with its number among all the live rows, from 1.
Status scanRows(const PageReader &pages, const TableDefinition &table, const std::vector<qint64> &listed,
                const RawEquals &filter, const std::function<Status(QByteArrayView row, qint64 number)> &row);

// One object of the catalog.
struct CatalogEntry
{
    QByteArray rawName;
    int type = 0;         // 1: a table
    quint32 flags = 0;    // 0x80000002: a system table
    qint64 tablePage = 0; // the table definition's page (the id's low 24 bits)
    bool isUserTable() const { return (type & 0x7F) == 1 && (flags & 0x80000002u) == 0; }
};

// The catalog's table definition, on page 2 of every Jet file.
inline constexpr qint64 kCatalogPage = 2;
Result<std::vector<CatalogEntry>> readCatalog(const PageReader &pages);

} // namespace lexivox::jet
