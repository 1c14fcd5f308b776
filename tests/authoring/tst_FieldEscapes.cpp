/*
 * Pins how a text is turned into a field free of tabs and line breaks, and how it is read back.
 * One table drives escapeField() and unescapeField() as inverses of each other. A second table
 * goes through unescapeField() alone, with fields where a backslash starts no known escape and
 * must survive as it stands.
 */
#include "authoring/FieldEscapes.h"

#include <QTest>

using namespace lexivox::authoring;

class TestFieldEscapes : public QObject
{
    Q_OBJECT

private slots:
    void roundTrips_data();
    void roundTrips();
    void readsOlderFields_data();
    void readsOlderFields();
};

void TestFieldEscapes::roundTrips_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    // clang-format off
    QTest::newRow("plain")          << QStringLiteral("apple")           << QStringLiteral("apple");
    QTest::newRow("tab")            << QStringLiteral("a\tb")            << QStringLiteral("a\\tb");
    QTest::newRow("line breaks")    << QStringLiteral("a\r\nb\n")        << QStringLiteral("a\\r\\nb\\n");
    QTest::newRow("backslash")      << QStringLiteral("he\\she")         << QStringLiteral("he\\\\she");
    // The text here is a backslash and the letter t, not a tab. Doubling the backslash keeps its
    // field apart from that of the "tab" row.
    QTest::newRow("backslash + t")  << QStringLiteral("\\t")             << QStringLiteral("\\\\t");
    QTest::newRow("trailing \\")    << QStringLiteral("x\\")             << QStringLiteral("x\\\\");
    QTest::newRow("blanks kept")    << QStringLiteral(" red ")           << QStringLiteral(" red ");
    QTest::newRow("empty")          << QString()                         << QString();
    // clang-format on
}

void TestFieldEscapes::roundTrips()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    QCOMPARE(escapeField(text), field);
    QCOMPARE(unescapeField(field), text);
    QVERIFY(!field.contains(u'\t') && !field.contains(u'\n') && !field.contains(u'\r'));
}

// These rows are not tried in the other direction: escapeField() would double the backslash, so
// "x\" would not come back as the same field.
void TestFieldEscapes::readsOlderFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("lone backslash")  << QStringLiteral("香蕉\\蕉") << QStringLiteral("香蕉\\蕉");
    QTest::newRow("at the end")      << QStringLiteral("x\\")      << QStringLiteral("x\\");
    QTest::newRow("unknown escape")  << QStringLiteral("\\u0041")  << QStringLiteral("\\u0041");
    // The unknown \x keeps both its characters, and reading resumes right behind it, so the \t
    // that follows still becomes a tab.
    QTest::newRow("before escape")   << QStringLiteral("\\x\\t")   << QStringLiteral("\\x\t");
    // clang-format on
}

void TestFieldEscapes::readsOlderFields()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QCOMPARE(unescapeField(field), text);
}

QTEST_GUILESS_MAIN(TestFieldEscapes)
#include "tst_FieldEscapes.moc"
