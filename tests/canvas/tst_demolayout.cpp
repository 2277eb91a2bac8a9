// The bundled demo layout, loaded with the dashboard's real widgets and
// written back, reproduces itself item for item: every type, signal entry,
// position, size, stacking order and configuration key.
#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"
#include "canvas/scenelayout.h"
#include "layout/layoutfile.h"
#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"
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
    void reloadsIdentically();
};

void TestDemoLayout::reloadsIdentically()
{
    const QString demo = QStringLiteral(POLAXIS_SOURCE_DIR "/examples/demo");
    auto definitions = std::make_unique<SignalDefinitions>(demo + u"/dashboard_signals.def"_s);
    QVERIFY(definitions->parse());
    installProjectDefinitions(std::move(definitions));
    DashboardWidgetFactory::instance().registerBuiltInTypes();

    QFile file(demo + u"/layouts/demo.json"_s);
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
    installProjectDefinitions(nullptr);
}

QTEST_MAIN(TestDemoLayout)
#include "tst_demolayout.moc"
