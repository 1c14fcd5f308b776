#include "jet/ConnectionString.h"

#include <QTest>

using namespace lexivox;
using namespace lexivox::jet;
using namespace Qt::StringLiterals;

class TestConnectionString : public QObject
{
    Q_OBJECT

private slots:
    void theInstalledFormIsExact();
    void roundTrip_data();
    void roundTrip();
    void rejected_data();
    void rejected();
};

void TestConnectionString::theInstalledFormIsExact()
{
    // Compares the complete string, so the order of the keys, their spelling and the absence of
    // spaces after semicolons are fixed here; roundTrip looks only at the tail.
    QCOMPARE(buildConnectionString(u"kermivant"_s, u"C:\\Lexivox\\dbEnglishword.mdb"_s),
             u"Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=False;"
             u"Jet OLEDB:Database Password=kermivant;Data Source=C:\\Lexivox\\dbEnglishword.mdb"_s);
}

void TestConnectionString::roundTrip_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("dataSource");
    QTest::addColumn<QString>("writtenPassword"); // as they appear in the string
    QTest::addColumn<QString>("writtenSource");

    const QString path = u"/home/学生/Lexivox/dbEnglishword.mdb"_s;
    // clang-format off
    QTest::newRow("plain") << u"kermivant"_s << path << u"kermivant"_s << path;
    QTest::newRow("empty") << QString() << path << QString() << path;
    QTest::newRow("chinese") << u"密码"_s << path << u"密码"_s << path;
    QTest::newRow("inner quote, unquoted") << u"a\"b"_s << path << u"a\"b"_s << path;
    // Quotes are expected here because the value holds a semicolon; a quote at its start, single
    // or double, calls for them as well. Double quotes inside a quoted value are doubled, while
    // the row above shows that one in the middle of a plain value stays as it is.
    QTest::newRow("semicolon") << u"a;b"_s << path << u"\"a;b\""_s << path;
    QTest::newRow("leading quote") << u"\"x"_s << path << u"\"\"\"x\""_s << path;
    QTest::newRow("leading single quote") << u"'x"_s << path << u"\"'x\""_s << path;
    QTest::newRow("quotes and semicolon") << u"\";\"\""_s << path << u"\"\"\";\"\"\"\"\""_s << path;
    QTest::newRow("path with ; and spaces")
        << u"pw"_s << u"C:\\My Words;old\\db.mdb"_s << u"pw"_s << u"\"C:\\My Words;old\\db.mdb\""_s;
    // clang-format on
}

void TestConnectionString::roundTrip()
{
    QFETCH(QString, password);
    QFETCH(QString, dataSource);
    QFETCH(QString, writtenPassword);
    QFETCH(QString, writtenSource);

    const QString built = buildConnectionString(password, dataSource);
    // With endsWith, nothing may follow the data source, and the password must stand directly
    // before it.
    QVERIFY2(built.endsWith(u"Password="_s + writtenPassword + u";Data Source="_s + writtenSource), qPrintable(built));
    const auto parsed = parseConnectionString(built);
    QVERIFY2(parsed.ok(), qPrintable(parsed.ok() ? QString() : parsed.error().message));
    QCOMPARE(parsed.value().password, password);
    QCOMPARE(parsed.value().dataSource, dataSource);
}

void TestConnectionString::rejected_data()
{
    QTest::addColumn<QString>("connectionString");

    const QString provider = u"Provider=Microsoft.Jet.OLEDB.4.0;"_s;
    const QString security = u"Persist Security Info=False;"_s;
    const QString password = u"Jet OLEDB:Database Password=Secret42;"_s;
    const QString source = u"Data Source=C:\\db.mdb"_s;
    // clang-format off
    QTest::newRow("empty") << QString();
    QTest::newRow("no provider") << security + password + source;
    QTest::newRow("other provider") << u"Provider=Microsoft.ACE.OLEDB.12.0;"_s + security + password + source;
    // Lower-casing changes the provider's name and the value False as well as the keys, so this
    // row does not show which of them the parser objects to.
    QTest::newRow("keys in lower case") << (provider + security + password + source).toLower();
    QTest::newRow("security info true") << provider + u"Persist Security Info=True;"_s + password + source;
    QTest::newRow("source before password")
        << provider + security + source + u";Jet OLEDB:Database Password=Secret42"_s;
    QTest::newRow("no data source") << provider + security + u"Jet OLEDB:Database Password=Secret42"_s;
    QTest::newRow("empty data source") << provider + security + password + u"Data Source="_s;
    QTest::newRow("space after ;") << provider + security + u"Jet OLEDB:Database Password=Secret42; "_s + source;
    QTest::newRow("key after data source")
        << provider + security + password + u"Data Source=C:\\db.mdb;Mode=Share Deny None"_s;
    QTest::newRow("trailing ;") << provider + security + password + source + u";"_s;
    QTest::newRow("unclosed quote") << provider + security + u"Jet OLEDB:Database Password=\"Secret42;"_s + source;
    // Secret42 needs no quotes, so the builder would not write them, and the parser must refuse a
    // form the builder does not produce.
    QTest::newRow("quotes without need") << provider + security + u"Jet OLEDB:Database Password=\"Secret42\";"_s +
                                                source;
    QTest::newRow("text after closing quote")
        << provider + security + u"Jet OLEDB:Database Password=\"Secret;42\"x;"_s + source;
    QTest::newRow("unquoted ; in the path") << provider + security + password + u"Data Source=C:\\a;b.mdb"_s;
    QTest::newRow("single-quoted") << provider + security + u"Jet OLEDB:Database Password='Secret;42';"_s + source;
    // clang-format on
}

void TestConnectionString::rejected()
{
    QFETCH(QString, connectionString);

    const auto parsed = parseConnectionString(connectionString);
    QVERIFY(!parsed.ok());
    QCOMPARE(parsed.error().kind, ErrorKind::BadConnectionString);
    QVERIFY(!parsed.error().message.isEmpty());
    // The test passwords contain "Secret" so that a leak can be found here; case is ignored
    // because one row is in lower case.
    QVERIFY2(!parsed.error().message.contains(u"Secret"_s, Qt::CaseInsensitive), qPrintable(parsed.error().message));
    QVERIFY(!parsed.error().message.contains(u"C:\\db.mdb"_s));
}

QTEST_GUILESS_MAIN(TestConnectionString)
#include "tst_ConnectionString.moc"
