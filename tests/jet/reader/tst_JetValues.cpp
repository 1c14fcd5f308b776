// The value decoders on the bytes of single values, and the Jet 3 code-page choice.
#include "jet/JetValues.h"

#include <QStringEncoder>
#include <QTest>

using namespace lexivox::jet;
using namespace Qt::StringLiterals;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QByteArray encoded(const QString &text, const char *codec)
{
    QStringEncoder encoder(codec);
    return encoder.encode(text);
}

} // namespace

class TestJetValues : public QObject
{
    Q_OBJECT

private slots:
    void numeric_data();
    void numeric();
    void currency_data();
    void currency();
    void jet4Text_data();
    void jet4Text();
    void dateTime_data();
    void dateTime();
    void guid();
    void longValueHead_data();
    void longValueHead();
    void jet3CodePage_data();
    void jet3CodePage();
};

void TestJetValues::numeric_data()
{
    QTest::addColumn<QByteArray>("bytes"); // sign, then four little-endian words, most significant first
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("text");

    // clang-format off
    QTest::newRow("(18,0) one")          << hex("00 00000000 00000000 00000000 01000000") << 0 << u"1"_s;
    QTest::newRow("(12,3) -1110.554")    << hex("80 00000000 00000000 00000000 1AF21000") << 3 << u"-1110.554"_s;
    QTest::newRow("(10,2) 12.5")         << hex("00 00000000 00000000 00000000 E2040000") << 2 << u"12.50"_s;
    QTest::newRow("(28,28) tiny")        << hex("00 00000000 00000000 00000000 07000000") << 28
                                         << u"0.0000000000000000000000000007"_s;
    QTest::newRow("zero")                << hex("00 00000000 00000000 00000000 00000000") << 0 << u"0"_s;
    QTest::newRow("negative zero")       << hex("80 00000000 00000000 00000000 00000000") << 2 << u"0.00"_s;
    QTest::newRow("second word")         << hex("00 00000000 00000000 01000000 00000000") << 0 << u"4294967296"_s;
    QTest::newRow("(28,4) large negative") << hex("80 00000000 01000000 00000000 00000000") << 4
                                         << u"-1844674407370955.1616"_s;
    QTest::newRow("all 128 bits")        << hex("00 FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF") << 0
                                         << u"340282366920938463463374607431768211455"_s;
    QTest::newRow("cut short")           << hex("00 00000000 00000000 00000000 010000") << 0 << QString();
    // clang-format on
}

void TestJetValues::numeric()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, scale);
    QFETCH(QString, text);
    const auto decoded = numericText(bytes, scale);
    QCOMPARE(decoded.has_value(), !text.isNull());
    if (decoded)
        QCOMPARE(*decoded, text);
}

void TestJetValues::currency_data()
{
    QTest::addColumn<qint64>("unscaled");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("negative") << qint64(-123456789) << u"-12345.6789"_s;
    QTest::newRow("zero") << qint64(0) << u"0.0000"_s;
    QTest::newRow("under one") << qint64(5) << u"0.0005"_s;
    QTest::newRow("least") << std::numeric_limits<qint64>::min() << u"-922337203685477.5808"_s;
    QTest::newRow("most") << std::numeric_limits<qint64>::max() << u"922337203685477.5807"_s;
    // clang-format on
}

void TestJetValues::currency()
{
    QFETCH(qint64, unscaled);
    QFETCH(QString, text);
    QCOMPARE(currencyText(unscaled), text);
}

void TestJetValues::jet4Text_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // clang-format off
    QTest::newRow("UTF-16LE")                << hex("61 00 62 00 2D 4E") << u"ab中"_s;
    QTest::newRow("empty")                   << QByteArray() << u""_s;
    QTest::newRow("odd last byte dropped")   << hex("61 00 62") << u"a"_s;
    QTest::newRow("compressed")              << hex("FF FE 4F 6E 65") << u"One"_s;
    QTest::newRow("compressed, then wide")   << hex("FF FE 41 00 2D 4E 00 42") << u"A中B"_s;
    QTest::newRow("ends wide")               << hex("FF FE 41 00 2D 4E 87 65") << u"A中文"_s;
    QTest::newRow("wide, cut inside a char") << hex("FF FE 41 00 2D") << u"A"_s;
    QTest::newRow("only the mark")           << hex("FF FE") << u""_s;
    QTest::newRow("accents in one byte")     << hex("FF FE 55 6D 73 E4 74 7A 65") << u"Umsätze"_s;
    // clang-format on
}

void TestJetValues::jet4Text()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString decoded = lexivox::jet::jet4Text(bytes);
    QVERIFY(!decoded.isNull()); // an empty text is a value, not NULL
    QCOMPARE(decoded, text);
}

void TestJetValues::dateTime_data()
{
    QTest::addColumn<double>("days");
    QTest::addColumn<QDateTime>("when");
    // clang-format off
    QTest::newRow("2024 evening") << 45292.75 << QDateTime(QDate(2024, 1, 1), QTime(18, 0), Qt::UTC);
    QTest::newRow("day zero") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    QTest::newRow("before day zero") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC);
    QTest::newRow("rounds up to midnight") << 1.9999999999 << QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC);
    QTest::newRow("not a number") << std::nan("") << QDateTime();
    QTest::newRow("beyond every calendar") << 1.0e300 << QDateTime();
    // clang-format on
}

void TestJetValues::dateTime()
{
    QFETCH(double, days);
    QFETCH(QDateTime, when);
    QCOMPARE(dateTimeOf(days), when);
}

void TestJetValues::guid()
{
    QCOMPARE(guidText(hex("33221100554477668899AABBCCDDEEFF")), u"{00112233-4455-6677-8899-AABBCCDDEEFF}"_s);
    QVERIFY(!guidText(hex("33221100554477668899AABBCCDDEE")));
}

void TestJetValues::longValueHead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("where");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<quint32>("pageRow");

    const int inlined = int(LongValueHead::Where::Inline);
    const int oneRow = int(LongValueHead::Where::OneRow);
    const int chain = int(LongValueHead::Where::Chain);
    // clang-format off
    QTest::newRow("inline")              << hex("03000080 00000000 00000000 616263") << true << inlined << qint64(3) << 0u;
    QTest::newRow("inline, empty")       << hex("00000080 00000000 00000000") << true << inlined << qint64(0) << 0u;
    QTest::newRow("inline, cut short")   << hex("04000080 00000000 00000000 616263") << false << 0 << qint64(0) << 0u;
    QTest::newRow("one row")             << hex("FA000040 05030000 00000000") << true << oneRow << qint64(250) << 0x0305u;
    QTest::newRow("chain")               << hex("E02E0000 00110000 00000000") << true << chain << qint64(12000) << 0x1100u;
    QTest::newRow("unknown flags")       << hex("03000020 00000000 00000000 616263") << false << 0 << qint64(0) << 0u;
    QTest::newRow("head cut short")      << hex("03000080 00000000 000000") << false << 0 << qint64(0) << 0u;
    // clang-format on
}

void TestJetValues::longValueHead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QFETCH(int, where);
    QFETCH(qint64, length);
    QFETCH(quint32, pageRow);
    const auto head = lexivox::jet::longValueHead(bytes);
    QCOMPARE(head.has_value(), valid);
    if (!head)
        return;
    QCOMPARE(int(head->where), where);
    QCOMPARE(head->length, length);
    QCOMPARE(head->pageRow, pageRow);
}

void TestJetValues::jet3CodePage_data()
{
    QTest::addColumn<int>("header");
    QTest::addColumn<QByteArrayList>("texts"); // names and values as stored
    QTest::addColumn<int>("forced");
    QTest::addColumn<int>("codePage");

    const QByteArrayList german{encoded(u"Umsätze"_s, "windows-1252"), encoded(u"Größe"_s, "windows-1252"),
                                encoded(u"Müller zahlt für Bücher"_s, "windows-1252"),
                                encoded(u"Übersicht März"_s, "windows-1252")};
    const QByteArrayList chinese{encoded(u"单词表"_s, "GBK"), encoded(u"苹果"_s, "GBK"),
                                 encoded(u"香蕉 banana"_s, "GBK")};
    QByteArrayList mixed = chinese;
    mixed.append(encoded(u"café"_s, "windows-1252")); // a stray Western word among Chinese ones

    // clang-format off
    QTest::newRow("German, header 1252")        << 1252 << german << 0 << 1252;
    // E4 74 ("ät") is a valid GBK pair: no evidence for 936.
    QTest::newRow("GBK-valid pairs only")       << 1252 << QByteArrayList{hex("556D73E4747A65"), hex("E474E474E474E474E474")} << 0 << 1252;
    QTest::newRow("Chinese, header 1252")       << 1252 << chinese << 0 << 936;
    QTest::newRow("Chinese, one Western word")  << 1252 << mixed << 0 << 936;
    QTest::newRow("Chinese, header 936")        << 936 << chinese << 0 << 936;
    QTest::newRow("header 936, no evidence")    << 936 << QByteArrayList{"Words"} << 0 << 936;
    // Little text: two hanzi in a row outweigh the header; Western words whose
    // accented letters pair up as GB2312 do not.
    QTest::newRow("two hanzi alone")            << 1252 << QByteArrayList{encoded(u"中文"_s, "GBK")} << 0 << 936;
    QTest::newRow("two hanzi after Latin")      << 1252 << QByteArrayList{"ID", encoded(u"GBK编码"_s, "GBK")} << 0 << 936;
    QTest::newRow("one hanzi alone")            << 1252 << QByteArrayList{encoded(u"书"_s, "GBK")} << 0 << 1252;
    QTest::newRow("Portuguese capitals")        << 1252 << QByteArrayList{encoded(u"AÇÃO"_s, "windows-1252"), encoded(u"ÇÕES"_s, "windows-1252"), encoded(u"INFORMAÇÕES"_s, "windows-1252")} << 0 << 1252;
    QTest::newRow("French capitals")            << 1252 << QByteArrayList{encoded(u"CRÉÉE"_s, "windows-1252")} << 0 << 1252;
    QTest::newRow("French small letters")       << 1252 << QByteArrayList{encoded(u"créée"_s, "windows-1252")} << 0 << 1252;
    QTest::newRow("one accented letter")        << 1252 << QByteArrayList{encoded(u"Müller"_s, "windows-1252")} << 0 << 1252;
    QTest::newRow("signs between spaces")       << 1252 << QByteArrayList{encoded(u"3 ±½ in"_s, "windows-1252")} << 0 << 1252;
    QTest::newRow("no high bytes at all")       << 1252 << QByteArrayList{"Words", "apple"} << 0 << 1252;
    QTest::newRow("German among much Chinese")  << 1252 << (chinese + german) << 0 << 1252;
    QTest::newRow("unknown header, Chinese")    << 0 << chinese << 0 << 936;
    QTest::newRow("Cyrillic header is believed") << 1251 << QByteArrayList{encoded(u"Привет мир"_s, "windows-1251")} << 0 << 1251;
    QTest::newRow("forced over the text")       << 1252 << chinese << 1252 << 1252;
    QTest::newRow("forced over the header")     << 936 << german << 1252 << 1252;
    // clang-format on
}

void TestJetValues::jet3CodePage()
{
    QFETCH(int, header);
    QFETCH(QByteArrayList, texts);
    QFETCH(int, forced);
    QFETCH(int, codePage);

    HighByteCount count;
    for (const QByteArray &text : texts)
        count.add(text);
    const CodePageChoice choice = chooseJet3CodePage(header, count, forced);
    QCOMPARE(choice.codePage, codePage);
    QVERIFY(choice.reason.contains(QString::number(codePage)));
    if (forced == 0 && header == 1252)
        QVERIFY2(choice.reason.contains(QString::number(count.gbPairs)), qPrintable(choice.reason));
}

QTEST_GUILESS_MAIN(TestJetValues)
#include "tst_JetValues.moc"
