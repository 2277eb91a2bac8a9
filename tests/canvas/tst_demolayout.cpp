// The bundled demo layout, loaded with the dashboard's real widgets and
// written back, reproduces itself item for item: every type, signal entry,
// position, size, stacking order and configuration key. And its widgets show
// what they are for.
#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"
#include "canvas/scenelayout.h"
#include "layout/layoutfile.h"
#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"
#include "widgets/analoggaugewidget.h"
#include "widgets/dashboardwidgetfactory.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDemoLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void reloadsIdentically();
    void gaugesShowTheirCaption();

private:
    const QString m_demo = QStringLiteral(POLAXIS_SOURCE_DIR "/examples/demo");
};

void TestDemoLayout::initTestCase()
{
    auto definitions = std::make_unique<SignalDefinitions>(m_demo + u"/dashboard_signals.def"_s);
    QVERIFY(definitions->parse());
    installProjectDefinitions(std::move(definitions));
    DashboardWidgetFactory::instance().registerBuiltInTypes();
}

void TestDemoLayout::cleanupTestCase()
{
    installProjectDefinitions(nullptr);
}

void TestDemoLayout::reloadsIdentically()
{
    QFile file(m_demo + u"/layouts/demo.json"_s);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray expected =
        QJsonDocument::fromJson(file.readAll()).object()[u"items"].toArray();
    QVERIFY(expected.size() >= 10);

    LayoutDocument document;
    QCOMPARE(LayoutFile::read(file.fileName(), &document), LayoutFile::ReadStatus::Ok);
    DesignScene scene;
    SceneLayout::apply(&scene, document.items);
    const QList<DashboardItem *> items = scene.dashboardItems(Qt::AscendingOrder);
    QCOMPARE(items.size(), expected.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject saved = SceneLayout::itemToJson(items.at(i));
        const QJsonObject original = expected.at(i).toObject();
        QVERIFY2(saved == original,
                 qPrintable(QString::fromUtf8(QJsonDocument(saved).toJson()) + u" != "_s
                            + QString::fromUtf8(QJsonDocument(original).toJson())));
    }
}

// A gauge writes its signal's label and name under the dial, which fills the
// shorter side of the widget: the caption shows only on a gauge taller than
// wide, and whole only on one tall enough.
void TestDemoLayout::gaugesShowTheirCaption()
{
    LayoutDocument document;
    QCOMPARE(LayoutFile::read(m_demo + u"/layouts/demo.json"_s, &document),
             LayoutFile::ReadStatus::Ok);
    DesignScene scene;
    SceneLayout::apply(&scene, document.items);
    int gauges = 0;
    const QList<DashboardItem *> items = scene.dashboardItems();
    for (DashboardItem *item : items) {
        auto *gauge = qobject_cast<AnalogGaugeWidget *>(item->dashboardWidget());
        if (!gauge)
            continue;
        ++gauges;
        const QStringList entries = gauge->signalNames();
        QVERIFY(!entries.isEmpty());
        const QImage captioned = gauge->grab().toImage();
        gauge->setSignalNames({});
        const QImage bare = gauge->grab().toImage();
        gauge->setSignalNames(entries);

        // The caption is what differs.
        QRect caption;
        for (int y = 0; y < bare.height(); ++y) {
            for (int x = 0; x < bare.width(); ++x) {
                if (captioned.pixel(x, y) != bare.pixel(x, y))
                    caption |= QRect(x, y, 1, 1);
            }
        }
        const QString where = entries.first() + u": "_s + QString::number(caption.height())
                              + u" rows, last "_s + QString::number(caption.bottom()) + u" of "_s
                              + QString::number(bare.height());
        // Two lines of text, neither cut off by the widget's bottom edge.
        QVERIFY2(caption.height() >= 20, qPrintable(where));
        QVERIFY2(caption.bottom() < bare.height() - 1, qPrintable(where));
    }
    QCOMPARE(gauges, 2);
}

QTEST_MAIN(TestDemoLayout)
#include "tst_demolayout.moc"
