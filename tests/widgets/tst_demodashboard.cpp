// The bundled demo dashboard shows every widget type the palette offers, laid
// out so that no item hides another, with the demo project's own logo.
#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"
#include "canvas/scenelayout.h"
#include "layout/layoutfile.h"
#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"
#include "widgets/bargraphwidget.h"
#include "widgets/dashboardwidget.h"
#include "widgets/dashboardwidgetfactory.h"
#include "widgets/imagewidget.h"

#include <QSet>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestDemoDashboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void everyRegisteredTypeIsOnIt();
    void itemsDoNotOverlap();
    void showsTheProjectLogo();
    void barGraphShowsDeclaredSignals();

private:
    const QString m_demo = QStringLiteral(POLAXIS_SOURCE_DIR "/examples/demo");
    LayoutDocument m_document;
    DesignScene m_scene;
};

void TestDemoDashboard::initTestCase()
{
    auto definitions = std::make_unique<SignalDefinitions>(m_demo + u"/dashboard_signals.def"_s);
    QVERIFY(definitions->parse());
    installProjectDefinitions(std::move(definitions));
    setProjectFolder(m_demo);
    DashboardWidgetFactory::instance().registerBuiltInTypes();

    QCOMPARE(LayoutFile::read(m_demo + u"/layouts/demo.json"_s, &m_document),
             LayoutFile::ReadStatus::Ok);
    SceneLayout::apply(&m_scene, m_document.items);
}

void TestDemoDashboard::cleanupTestCase()
{
    setProjectFolder(QString());
    installProjectDefinitions(nullptr);
}

// Loops over what the factory offers, so that a widget type registered later
// fails here until the demo shows it too.
void TestDemoDashboard::everyRegisteredTypeIsOnIt()
{
    QSet<QString> onDemo;
    for (const LayoutItemRecord &record : std::as_const(m_document.items))
        onDemo.insert(record.type);
    const QStringList registered = DashboardWidgetFactory::instance().typeNames();
    QVERIFY(registered.size() >= 10);
    for (const QString &type : registered)
        QVERIFY2(onDemo.contains(type), qPrintable(type + u" is not on the demo dashboard"_s));
    // And nothing on it is skipped by the loader.
    QCOMPARE(m_scene.dashboardItems().size(), m_document.items.size());
}

// Items are raised to their minimum size when loaded (a line is at least
// 80 x 60); at their real sizes none may cover another, and all fit the
// canvas of a maximized window on a 1280 x 900 screen.
void TestDemoDashboard::itemsDoNotOverlap()
{
    const QList<DashboardItem *> items = m_scene.dashboardItems(Qt::AscendingOrder);
    const QRectF canvas(0, 0, 1100, 680);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QRectF a(items.at(i)->pos(), items.at(i)->itemSize());
        const QString aName = items.at(i)->dashboardWidget()->typeName();
        QVERIFY2(canvas.contains(a), qPrintable(aName));
        for (qsizetype j = i + 1; j < items.size(); ++j) {
            const QRectF b(items.at(j)->pos(), items.at(j)->itemSize());
            QVERIFY2(!a.intersects(b), qPrintable(aName + u" overlaps "_s
                                                  + items.at(j)->dashboardWidget()->typeName()));
        }
    }
}

void TestDemoDashboard::showsTheProjectLogo()
{
    ImageWidget *logo = nullptr;
    for (DashboardItem *item : m_scene.dashboardItems())
        logo = logo ? logo : qobject_cast<ImageWidget *>(item->dashboardWidget());
    QVERIFY(logo);
    QVERIFY2(!logo->picture().isNull(), qPrintable(logo->loadError()));
    // Kept relative to the project, so that the demo works wherever it is.
    QVERIFY(QDir::isRelativePath(logo->path()));
    QCOMPARE(logo->saveConfig().value(u"path"_s).toString(), logo->path());
    QVERIFY(logo->picture().width() <= 320 && logo->picture().height() <= 128);
}

void TestDemoDashboard::barGraphShowsDeclaredSignals()
{
    int graphs = 0;
    for (DashboardItem *item : m_scene.dashboardItems()) {
        auto *graph = qobject_cast<BarGraphWidget *>(item->dashboardWidget());
        if (!graph)
            continue;
        ++graphs;
        QVERIFY(graph->signalNames().size() >= 2);
        for (const QString &entry : graph->signalNames()) {
            QVERIFY2(projectDefinitions()->signalInfo(DashboardWidget::baseName(entry)),
                     qPrintable(entry));
            QVERIFY(BarGraphWidget::captionFor(entry) != entry);
        }
    }
    QVERIFY(graphs >= 1);
}

QTEST_MAIN(TestDemoDashboard)
#include "tst_demodashboard.moc"
