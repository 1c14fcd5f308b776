#include "core/Result.h"

#include <QTest>

using lexivox::Error;
using lexivox::ErrorKind;
using lexivox::ToolErrorKind;

Q_DECLARE_METATYPE(Error::Kind)

// An error's kind is a file kind or a toolkit kind; the two enums number their
// kinds from 0 alike, so a kind of one must never pass for a kind of the other.
class TestResult : public QObject
{
    Q_OBJECT

private slots:
    void kindsCompare_data();
    void kindsCompare();
    void printedKindNamesItsEnum();
};

void TestResult::kindsCompare_data()
{
    QTest::addColumn<Error::Kind>("a");
    QTest::addColumn<Error::Kind>("b");
    QTest::addColumn<bool>("same");
    QTest::addColumn<bool>("aIsFileKind");

    // clang-format off
    QTest::newRow("same file kind")      << Error::Kind(ErrorKind::WrongPassword) << Error::Kind(ErrorKind::WrongPassword) << true << true;
    QTest::newRow("other file kind")     << Error::Kind(ErrorKind::MissingFile)   << Error::Kind(ErrorKind::Unreadable)    << false << true;
    QTest::newRow("same tool kind")      << Error::Kind(ToolErrorKind::Refused)   << Error::Kind(ToolErrorKind::Refused)   << true << false;
    QTest::newRow("other tool kind")     << Error::Kind(ToolErrorKind::BadSource) << Error::Kind(ToolErrorKind::Refused)   << false << false;
    QTest::newRow("first of each enum")  << Error::Kind(ErrorKind::MissingFile)   << Error::Kind(ToolErrorKind::BadSource) << false << true;
    QTest::newRow("second of each enum") << Error::Kind(ErrorKind::Unreadable)    << Error::Kind(ToolErrorKind::BadArgument) << false << true;
    // clang-format on
}

void TestResult::kindsCompare()
{
    QFETCH(Error::Kind, a);
    QFETCH(Error::Kind, b);
    QFETCH(bool, same);
    QFETCH(bool, aIsFileKind);

    QCOMPARE(a == b, same);
    QCOMPARE(b == a, same);
    QCOMPARE(a != b, !same);

    // An error passed on keeps its kind.
    const Error error{a, QStringLiteral("library.mdb")};
    const Error passedOn{error.kind, QStringLiteral("Cannot read ") + error.message};
    QVERIFY(passedOn.kind == a);
    QCOMPARE(passedOn.kind == b, same);

    // Only a file kind is one of the reader's and writer's kinds.
    const auto file = a.fileKind();
    QCOMPARE(file.has_value(), aIsFileKind);
    if (file)
        QVERIFY(a == *file);
}

void TestResult::printedKindNamesItsEnum()
{
    QString file;
    QDebug(&file) << Error::Kind(ErrorKind::MissingFile);
    QString tool;
    QDebug(&tool) << Error::Kind(ToolErrorKind::BadSource);

    QCOMPARE(file.trimmed(), QStringLiteral("ErrorKind(0)"));
    QCOMPARE(tool.trimmed(), QStringLiteral("ToolErrorKind(0)"));
}

QTEST_GUILESS_MAIN(TestResult)
#include "tst_Result.moc"
