#pragma once

#include <QString>
#include <QStringList>

// The tables and columns of a word library's database, named once for the
// program's reader, the library tool's reads and checks, and the build.
//
//   FeatureTable  FeatureCaption (text), BookNum, LastBook, LastUnit; the first row counts
//   BookTable     BookID, BookName (text), TotalUnit, BookFeature (text: the book's word table)
//   UnitTable     UnitID, BookID, UnitCaption (text)
//   word table    WordID, UnitID, English (text), Chinese (text)
//
// The numbers are whole numbers of 16 bits. Book N is row N of BookTable; its
// units are the rows of UnitTable whose BookID is N, in the file's order, and
// unit M of a book holds the rows of its word table whose UnitID is M.
namespace lexivox::library::schema {

inline const QString kFeatureTable = QStringLiteral("FeatureTable");
inline const QString kFeatureCaption = QStringLiteral("FeatureCaption");
inline const QString kBookNum = QStringLiteral("BookNum");
inline const QString kLastBook = QStringLiteral("LastBook");
inline const QString kLastUnit = QStringLiteral("LastUnit");

inline const QString kBookTable = QStringLiteral("BookTable");
inline const QString kBookId = QStringLiteral("BookID");
inline const QString kBookName = QStringLiteral("BookName");
inline const QString kTotalUnit = QStringLiteral("TotalUnit");
inline const QString kBookFeature = QStringLiteral("BookFeature");

inline const QString kUnitTable = QStringLiteral("UnitTable");
inline const QString kUnitId = QStringLiteral("UnitID");
inline const QString kUnitBookId = kBookId;
inline const QString kUnitCaption = QStringLiteral("UnitCaption");

inline const QString kWordId = QStringLiteral("WordID");
inline const QString kWordUnitId = kUnitId;
inline const QString kEnglish = QStringLiteral("English");
inline const QString kChinese = QStringLiteral("Chinese");

// Each table's columns in the order the build writes them.
inline const QStringList kFeatureColumns = {kFeatureCaption, kBookNum, kLastBook, kLastUnit};
inline const QStringList kBookColumns = {kBookId, kBookName, kTotalUnit, kBookFeature};
inline const QStringList kUnitColumns = {kUnitId, kUnitBookId, kUnitCaption};
inline const QStringList kWordColumns = {kWordId, kWordUnitId, kEnglish, kChinese};

// The program's two queries: the units of book `book`, and the words of unit
// `unit` of the book whose word table is `wordTable`.
inline QString unitsOfBook(int book)
{
    return QStringLiteral("select * from ") + kUnitTable + QStringLiteral(" where ") + kUnitBookId +
           QStringLiteral(" = ") + QString::number(book);
}

inline QString wordsOfUnit(const QString &wordTable, int unit)
{
    return QStringLiteral("select * from ") + wordTable + QStringLiteral(" where ") + kWordUnitId +
           QStringLiteral(" = ") + QString::number(unit);
}

} // namespace lexivox::library::schema
