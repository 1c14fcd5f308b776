#include "study_window/PictureFit.h"

#include <QTest>

using lexivox::study_window::fitPicture;

class PictureFitTest : public QObject
{
    Q_OBJECT

private slots:
    void fitsIntoTheArea_data();
    void fitsIntoTheArea();
    void twipsToPixels();
};

void PictureFitTest::fitsIntoTheArea_data()
{
    QTest::addColumn<std::optional<double>>("ratio");
    QTest::addColumn<float>("width");
    QTest::addColumn<float>("height");

    // clang-format off
    QTest::newRow("4 wide, 3 high: full width") << std::optional<double>(3.0 / 4.0) << 4100.0f << 3075.0f;
    QTest::newRow("square") << std::optional<double>(1.0) << 4100.0f << 4100.0f;
    QTest::newRow("2 wide, 3 high: capped, narrower")
        << std::optional<double>(3.0 / 2.0) << 5500.0f * 2.0f / 3.0f << 5500.0f;
    QTest::newRow("exactly at the cap: not capped") << std::optional<double>(5500.0 / 4100.0) << 4100.0f << 5500.0f;
    QTest::newRow("one twip over the cap")
        << std::optional<double>(5501.0 / 4100.0) << static_cast<float>(5500.0 * 4100.0 / 5501.0) << 5500.0f;
    QTest::newRow("no picture: area keeps its size") << std::optional<double>() << 4100.0f << 5300.0f;
    // clang-format on
}

void PictureFitTest::fitsIntoTheArea()
{
    QFETCH(std::optional<double>, ratio);
    QFETCH(float, width);
    QFETCH(float, height);

    const auto fitted = fitPicture(4100.0f, 5300.0f, ratio);
    // Compared in double so that a width off by a fraction of a twip shows.
    QCOMPARE(static_cast<double>(fitted.width), static_cast<double>(width));
    QCOMPARE(static_cast<double>(fitted.height), static_cast<double>(height));
}

void PictureFitTest::twipsToPixels()
{
    QCOMPARE(lexivox::study_window::twipsToPixels(15240), 1016);
    QCOMPARE(lexivox::study_window::twipsToPixels(4100), 273);
    QCOMPARE(lexivox::study_window::twipsToPixels(5500), 367);
    QCOMPARE(lexivox::study_window::twipsToPixels(3666.67f), 244);
}

QTEST_GUILESS_MAIN(PictureFitTest)
#include "tst_PictureFit.moc"
