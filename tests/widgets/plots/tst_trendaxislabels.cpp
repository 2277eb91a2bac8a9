#include "plots/trendscale.h"
#include "widgets/plots/trendaxislabels.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>

#include <cstdlib>

using namespace Qt::StringLiterals;

using Labels = QList<TrendAxisLabels::Label>;

namespace {
QStringList texts(const Labels &labels)
{
    QStringList result;
    for (const TrendAxisLabels::Label &label : labels)
        result.append(label.text);
    return result;
}

// Whether the texts of part appear in whole in the same order.
bool isSubsequence(const QStringList &part, const QStringList &whole)
{
    qsizetype at = 0;
    for (const QString &text : part) {
        while (at < whole.size() && whole[at] != text)
            ++at;
        if (at++ == whole.size())
            return false;
    }
    return true;
}
} // namespace

class TestTrendAxisLabels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setFont(QFont(u"DejaVu Sans"_s, 9)); }

    // With room for all, every division is labelled; where there is less
    // room, labels are left out, and the ones kept are the same labels. The
    // ends of each axis are always kept.
    void labelsKeptWithLessRoom_data()
    {
        QTest::addColumn<QSize>("compact");
        QTest::addColumn<int>("gridLines");
        QTest::newRow("dialog's default, narrow and short") << QSize(168, 84) << 5;
        QTest::newRow("dialog's largest, medium") << QSize(400, 150) << 12;
        QTest::newRow("forty from a layout") << QSize(748, 344) << 40;
    }
    void labelsKeptWithLessRoom()
    {
        QFETCH(QSize, compact);
        QFETCH(int, gridLines);
        const QFontMetrics metrics(QApplication::font());
        const auto labelsOn = [&](const QSize &size, bool values) {
            const TrendScale scale(QRect(QPoint(46, 30), size), 10000, 10000, -1, 1);
            return values ? TrendAxisLabels::valueLabels(scale, gridLines, metrics)
                          : TrendAxisLabels::timeLabels(scale, gridLines, metrics);
        };
        const QSize roomy(80 * gridLines, 40 * gridLines);
        for (const bool values : {true, false}) {
            const Labels all = labelsOn(roomy, values);
            const Labels kept = labelsOn(compact, values);
            // Every division labelled; on -1 to 1 the zero line has a label
            // of its own, which an odd number of divisions does not reach.
            QCOMPARE(all.size(), gridLines + 1 + (values ? gridLines % 2 : 0));
            QVERIFY(kept.size() >= 2);
            QCOMPARE(texts(kept).mid(0, 2), texts(all).mid(0, 2));
            QVERIFY2(isSubsequence(texts(kept), texts(all)), qPrintable(texts(kept).join(u' ')));
            // Kept labels stand apart: value labels by rows, time labels by
            // columns.
            for (qsizetype a = 0; a < kept.size(); ++a) {
                for (qsizetype b = a + 1; b < kept.size(); ++b) {
                    const QRect &p = kept[a].box;
                    const QRect &q = kept[b].box;
                    if (values)
                        QVERIFY(std::abs(p.center().y() - q.center().y()) >= metrics.capHeight());
                    else
                        QVERIFY(p.right() < q.left() || q.right() < p.left());
                }
            }
        }
    }

    void labelsOfTheDefaults()
    {
        const QFontMetrics metrics(QApplication::font());
        const TrendScale scale(QRect(46, 30, 748, 344), 10000, 10000, -1, 1);
        QCOMPARE(texts(TrendAxisLabels::valueLabels(scale, 5, metrics)),
                 (QStringList{u"1"_s, u"-1"_s, u"0"_s, u"0.6"_s, u"0.2"_s, u"-0.2"_s, u"-0.6"_s}));
        QCOMPARE(texts(TrendAxisLabels::timeLabels(scale, 5, metrics)),
                 (QStringList{u"-10.000s"_s, u"0.000s"_s, u"-8.000s"_s, u"-6.000s"_s, u"-4.000s"_s,
                              u"-2.000s"_s}));
        const Labels values = TrendAxisLabels::valueLabels(scale, 5, metrics);
        QCOMPARE(TrendAxisLabels::widest(values), metrics.horizontalAdvance(u"-0.6"_s));
    }
};

QTEST_MAIN(TestTrendAxisLabels)
#include "tst_trendaxislabels.moc"
