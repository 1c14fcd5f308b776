#include "SeedCorpus.h"

#include "jet/Jet4Writer.h"
#include "jet/reader/Jet3Builder.h"
#include "support/LibraryFixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace lexivox::fuzz {
namespace {

using jet::ColumnSpec;
using jet::TableSpec;
using jet::WriteType;
using namespace jet::test;

ColumnSpec col(const QString &name, WriteType type, int maxLength = 255)
{
    return ColumnSpec{name, type, maxLength};
}

QByteArray jet4(const std::vector<TableSpec> &tables, const QString &password = u"kermivant"_s)
{
    jet::Jet4Writer writer;
    writer.setPassword(password);
    for (const TableSpec &table : tables)
        writer.addTable(table);
    auto bytes = writer.build();
    if (!bytes)
        throw std::runtime_error(bytes.error().message.toStdString());
    return bytes.value();
}

TableSpec words()
{
    return TableSpec{u"Words"_s,
                     {col(u"WordID"_s, WriteType::LongInteger), col(u"UnitID"_s, WriteType::Integer),
                      col(u"English"_s, WriteType::Text, 50), col(u"Chinese"_s, WriteType::Text, 50)},
                     {{1, 1, u"apple"_s, u"苹果"_s},
                      {2, -32768, u"min"_s, u"最小"_s},
                      {3, 32767, u"max"_s, QVariant()},
                      {4, QVariant(), u""_s, u"一二三 mixed 中文"_s}}};
}

TableSpec numbered(const QString &name, int rows)
{
    TableSpec table{name, {col(u"N"_s, WriteType::LongInteger), col(u"Text"_s, WriteType::Text)}, {}};
    for (int i = 0; i < rows; ++i)
        table.rows.push_back({i, u"第%1个词 word %1"_s.arg(i)});
    return table;
}

Jet3Table jet3Types()
{
    Jet3Table types{u"Types"_s, jet3EveryColumnType(), {}};
    types.rows.push_back({true, 200, -32768, qint64(-2147483648LL), qint64(-123456789), 1.5, -0.1, 45292.75,
                          QByteArray("\x00\x01\xff", 3), u"中文 text"_s, QByteArray("ole"), u"短备注"_s,
                          QByteArray::fromHex("33221100554477668899AABBCCDDEEFF")});
    types.rows.push_back({false, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), -1.25,
                          QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    types.rows.push_back(
        {false, 0, 0, 0, qint64(0), 0.0, 0.0, QVariant(), QByteArray(""), u""_s, QByteArray(""), u""_s, QVariant()});
    return types;
}

// A memo and an OLE value of `bytes` bytes: inline, in one long-value row, or
// in a chain of rows, by size.
Jet3Table jet3LongValues(int bytes)
{
    return Jet3Table{u"Long"_s,
                     {{u"ID"_s, Jet3Long}, {u"Memo"_s, Jet3Memo}, {u"Ole"_s, Jet3Ole}},
                     {{1, QString(bytes / 2, u'中'), QByteArray(bytes, 'o')}, {2, u"x"_s, QVariant()}}};
}

Jet3Table jet3Words(const QString &name)
{
    return Jet3Table{name,
                     {{u"WordID"_s, Jet3Long},
                      {u"UnitID"_s, Jet3Integer},
                      {u"English"_s, Jet3Text, 50},
                      {u"Chinese"_s, Jet3Text, 50}},
                     {{1, 1, u"apple"_s, u"苹果"_s}, {2, 2, u"pear"_s, u"梨"_s}, {3, QVariant(), u""_s, QVariant()}}};
}

QByteArray fixtureDatabase(const testsupport::LibraryFixture &fixture)
{
    testsupport::LibraryFixture clear = fixture;
    clear.scramble = false;
    clear.writeSettings = false;
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    if (const auto error = clear.write(dir.path()))
        throw std::runtime_error(error->toStdString());
    return testsupport::readBytes(testsupport::databasePath(dir.path()));
}

std::vector<testsupport::FixtureBook> books(int count, int units, int wordsPerUnit)
{
    std::vector<testsupport::FixtureBook> result(static_cast<size_t>(count));
    for (int b = 0; b < count; ++b) {
        result[static_cast<size_t>(b)].name = u"Book %1"_s.arg(b + 1);
        for (int u = 0; u < units; ++u) {
            testsupport::FixtureUnit unit{u"Unit %1.%2"_s.arg(b + 1).arg(u + 1), {}};
            for (int w = 0; w < wordsPerUnit; ++w)
                unit.words.push_back({u"w%1_%2_%3"_s.arg(b).arg(u).arg(w), u"词%1"_s.arg(w)});
            result[static_cast<size_t>(b)].units.push_back(unit);
        }
    }
    return result;
}

} // namespace

std::vector<Seed> seedCorpus()
{
    std::vector<Seed> seeds;
    auto add = [&seeds](const QString &name, QByteArray bytes) { seeds.push_back({name + u".mdb"_s, bytes}); };

    // Jet 4, from our writer.
    add(u"jet4-no-tables"_s, jet4({}));
    add(u"jet4-no-password"_s, jet4({words()}, QString()));
    add(u"jet4-long-password"_s, jet4({words()}, u"密码abcdefghijklmnopqr"_s));
    add(u"jet4-words"_s, jet4({words()}));
    // Indexes the reader follows for a filter on their column: one leaf each,
    // and leaves under a node.
    TableSpec indexedWords = words();
    indexedWords.indexes = QStringList{u"WordID"_s, u"UnitID"_s};
    add(u"jet4-indexed-words"_s, jet4({indexedWords}));
    TableSpec indexedNumbers = numbered(u"Numbers"_s, 700);
    indexedNumbers.indexes = QStringList{u"N"_s};
    add(u"jet4-indexed-leaves"_s, jet4({indexedNumbers}));
    add(u"jet4-empty-table"_s, jet4({TableSpec{u"Empty"_s, {col(u"A"_s, WriteType::Integer)}, {}}}));
    add(u"jet4-one-integer"_s, jet4({TableSpec{u"T"_s, {col(u"A"_s, WriteType::Integer)}, {{7}}}}));
    add(u"jet4-null-row"_s, jet4({TableSpec{u"T"_s,
                                            {col(u"A"_s, WriteType::Integer), col(u"B"_s, WriteType::Text)},
                                            {{QVariant(), QVariant()}, {1, u""_s}}}}));
    add(u"jet4-chinese-names"_s,
        jet4({TableSpec{u"单词表"_s,
                        {col(u"英文"_s, WriteType::Text), col(u"单元"_s, WriteType::LongInteger)},
                        {{u"one"_s, 2}, {u"two"_s, 1}}}}));
    add(u"jet4-long-texts"_s, jet4({TableSpec{u"T"_s,
                                              {col(u"Latin"_s, WriteType::Text), col(u"Han"_s, WriteType::Text)},
                                              {{QString(255, u'x'), QString(255, u'汉')}}}}));
    add(u"jet4-two-pages"_s, jet4({numbered(u"Rows"_s, 150)}));
    add(u"jet4-five-tables"_s, jet4({words(), numbered(u"A"_s, 3), numbered(u"B"_s, 0), numbered(u"C"_s, 20),
                                     TableSpec{u"D"_s, {col(u"X"_s, WriteType::Integer)}, {{1}, {2}, {-3}}}}));

    // Jet 3, from the reader tests' builder.
    add(u"jet3-types"_s, buildJet3(Jet3File{u"jet3pw"_s, 1252, "GBK", {jet3Types()}}));
    add(u"jet3-no-password"_s, buildJet3(Jet3File{QString(), 1252, "GBK", {jet3Words(u"Words"_s)}}));
    add(u"jet3-inline-long-values"_s, buildJet3(Jet3File{u"pw"_s, 1252, "GBK", {jet3LongValues(40)}}));
    add(u"jet3-single-long-value"_s, buildJet3(Jet3File{u"pw"_s, 1252, "GBK", {jet3LongValues(600)}}));
    add(u"jet3-chained-long-value"_s, buildJet3(Jet3File{u"pw"_s, 1252, "GBK", {jet3LongValues(2600)}}));
    add(u"jet3-big5"_s, buildJet3(Jet3File{u"pw"_s, 950, "Big5", {jet3Words(u"單詞"_s)}}));
    add(u"jet3-western"_s,
        buildJet3(Jet3File{u"pw"_s,
                           1252,
                           "windows-1252",
                           {Jet3Table{u"Café"_s, {{u"Nom"_s, Jet3Text, 30}}, {{u"crème"_s}, {QVariant()}}}}}));
    add(u"jet3-added-columns"_s,
        buildJet3(Jet3File{u"pw"_s,
                           1252,
                           "GBK",
                           {Jet3Table{u"T"_s,
                                      {{u"A"_s, Jet3Integer}, {u"B"_s, Jet3Text, 10}, {u"C"_s, Jet3Long}},
                                      {{1}, {2, u"b"_s}, {3, u"c"_s, 4}}}}}));
    add(u"jet3-three-tables"_s, buildJet3(Jet3File{u"pw"_s,
                                                   1252,
                                                   "GBK",
                                                   {jet3Words(u"Book1Words"_s), jet3Words(u"Book2Words"_s),
                                                    Jet3Table{u"Empty"_s, {{u"A"_s, Jet3Byte}}, {}}}}));

    // Word libraries as the program reads them.
    add(u"library-one-unit"_s,
        fixtureDatabase(testsupport::LibraryFixture::oneUnit({{u"apple"_s, u"苹果"_s}, {u"pear"_s, u"梨"_s}})));
    add(u"library-two-books"_s, fixtureDatabase(testsupport::LibraryFixture::fromBooks(books(2, 2, 3))));
    add(u"library-three-books"_s, fixtureDatabase(testsupport::LibraryFixture::fromBooks(books(3, 4, 8))));
    auto unitless = testsupport::LibraryFixture::fromBooks(books(1, 2, 0));
    add(u"library-empty-units"_s, fixtureDatabase(unitless));
    return seeds;
}

} // namespace lexivox::fuzz
