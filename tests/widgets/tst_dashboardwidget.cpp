// The defaults every dashboard widget inherits: base names, the single and
// multi signal accessors, the default config object and the minimum size.
#include "widgets/dashboardwidget.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Records the plain value path and lets a test choose its size hint.
class PlainWidget : public DashboardWidget
{
public:
    // Values are kept in arrival order, so a test can compare the whole list and notice a call
    // that was dropped or repeated.
    void setValue(double value) override { values.append(value); }
    QString typeName() const override { return u"Plain"_s; }
    // Hands back whatever the test stored. Until then it is a default QSize, which Qt treats as
    // invalid (-1 x -1).
    QSize minimumSizeHint() const override { return hint; }

    QList<double> values;
    QSize hint;
};

} // namespace

class TestDashboardWidget : public QObject
{
    Q_OBJECT

private slots:
    void baseName_data();
    void baseName();
    void loadConfig_data();
    void loadConfig();
    void accessorsAndValuePath();
    void minimumItemSize_data();
    void minimumItemSize();
    void keptValueIsMadeOnlyForANewKey();
};

void TestDashboardWidget::baseName_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("base");
    QTest::newRow("bare") << u"speed"_s << u"speed"_s;
    QTest::newRow("name and label") << u"speed : Vehicle speed"_s << u"speed"_s;
    QTest::newRow("blanks around") << u"  speed  "_s << u"speed"_s;
    // Cutting at the first colon gives "a"; cutting at the last would give "a:b".
    QTest::newRow("first colon decides") << u"a:b:c"_s << u"a"_s;
    // Nothing stands before the colon, so the base name is empty and the label is not used in its
    // place.
    QTest::newRow("colon first") << u": label"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestDashboardWidget::baseName()
{
    QFETCH(QString, entry);
    QFETCH(QString, base);
    QCOMPARE(DashboardWidget::baseName(entry), base);
    PlainWidget widget;
    // The same rule must hold through the accessor, entry by entry and in order. An empty base
    // name keeps its place in the list, and "other", having no colon, comes back unchanged.
    widget.setSignalNames({entry, u"other"_s});
    QCOMPARE(widget.signalBaseNames(), (QStringList{base, u"other"_s}));
}

void TestDashboardWidget::loadConfig_data()
{
    QTest::addColumn<QJsonObject>("config");
    QTest::addColumn<QStringList>("expected");
    // Must equal the names loadConfig() sets before loading. A row that expects this list says the
    // config left the widget's names alone.
    const QStringList before{u"keep"_s};
    QTest::newRow("strings kept, others skipped")
        << QJsonObject{{u"signals"_s, QJsonArray{u"a"_s, 5, u"b"_s}}}
        << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("not an array") << QJsonObject{{u"signals"_s, u"a"_s}} << before;
    QTest::newRow("missing") << QJsonObject{{u"other"_s, 1}} << before;
    // An empty array is still a valid list, so it clears the names, unlike a missing key.
    QTest::newRow("empty array") << QJsonObject{{u"signals"_s, QJsonArray()}} << QStringList();
}

void TestDashboardWidget::loadConfig()
{
    QFETCH(QJsonObject, config);
    QFETCH(QStringList, expected);
    PlainWidget widget;
    // Start from a known name, so that "left alone" and "cleared" give different results.
    widget.setSignalNames({u"keep"_s});
    widget.loadConfig(config);
    QCOMPARE(widget.signalNames(), expected);
    QCOMPARE(widget.saveConfig(),
             (QJsonObject{{u"signals"_s, QJsonArray::fromStringList(expected)}}));
}

void TestDashboardWidget::accessorsAndValuePath()
{
    PlainWidget widget;
    // With no signal set, the single accessor gives an empty string.
    QCOMPARE(widget.signalName(), QString());
    widget.setSignalName(u"a"_s);
    // Both accessors share one list: setting a single name makes it a list of one.
    QCOMPARE(widget.signalNames(), QStringList{u"a"_s});
    QVERIFY(!widget.supportsMultipleSignals());
    QVERIFY(widget.usesSignals());
    // A time-unaware widget takes the value the same with or without a time.
    widget.setValueForSignalAt(u"a"_s, 1.5, 100.0);
    widget.setValueForSignal(u"a"_s, 2.5);
    QCOMPARE(widget.values, (QList<double>{1.5, 2.5}));
}

void TestDashboardWidget::minimumItemSize_data()
{
    QTest::addColumn<QSize>("hint");
    QTest::addColumn<QSize>("expected");
    // Width and height are raised separately: 40 becomes 80, while 120 is already above 60 and
    // stays.
    QTest::newRow("narrow and tall") << QSize(40, 120) << QSize(80, 120);
    QTest::newRow("invalid") << QSize(-1, -1) << QSize(80, 60);
    QTest::newRow("large") << QSize(300, 200) << QSize(300, 200);
}

void TestDashboardWidget::minimumItemSize()
{
    QFETCH(QSize, hint);
    QFETCH(QSize, expected);
    PlainWidget widget;
    widget.hint = hint;
    QCOMPARE(widget.minimumItemSize(), expected);
}

// What the kept drawings of the widgets stand on: made once per key, made
// again for another key or after invalidate(), and handed the old value so
// that it can reuse its memory.
void TestDashboardWidget::keptValueIsMadeOnlyForANewKey()
{
    DashboardWidget::Kept<std::pair<int, QString>, QStringList> kept;
    QStringList madeFor;
    int reused = 0;
    const auto get = [&](int n, const QString &text) {
        return kept.get({n, text}, [&](QStringList &value) {
            reused += value.isEmpty() ? 0 : 1;
            value = QStringList{text, QString::number(n)};
            madeFor.append(text);
        });
    };
    QCOMPARE(get(1, u"a"_s), (QStringList{u"a"_s, u"1"_s}));
    QCOMPARE(get(1, u"a"_s), (QStringList{u"a"_s, u"1"_s}));
    QCOMPARE(get(2, u"a"_s), (QStringList{u"a"_s, u"2"_s}));
    QCOMPARE(get(2, u"b"_s), (QStringList{u"b"_s, u"2"_s}));
    QCOMPARE(get(2, u"b"_s), (QStringList{u"b"_s, u"2"_s}));
    kept.invalidate();
    QCOMPARE(get(2, u"b"_s), (QStringList{u"b"_s, u"2"_s}));
    QCOMPARE(madeFor, (QStringList{u"a"_s, u"a"_s, u"b"_s, u"b"_s}));
    QCOMPARE(reused, 3);
    QCOMPARE(kept.value(), (QStringList{u"b"_s, u"2"_s}));

    // A first key equal to a default-made one is made all the same.
    DashboardWidget::Kept<int> image;
    int made = 0;
    image.get(0, [&](QImage &) { ++made; });
    QCOMPARE(made, 1);
}

QTEST_MAIN(TestDashboardWidget)
#include "tst_dashboardwidget.moc"
