// The bar graph, the line and the image, reached only through the factory
// as the palette and the layout loader reach them.
#include "widgets/dashboardwidget.h"
#include "widgets/dashboardwidgetfactory.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QJsonObject>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestGraphicRegistration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { DashboardWidgetFactory::instance().registerBuiltInTypes(); }
    void builtInTypes_data();
    void builtInTypes();
};

static QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(32, 32).toImage();
}

void TestGraphicRegistration::builtInTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<bool>("usesSignals");

    QTest::newRow("bar graph") << u"BarGraph"_s << u"BarGraphWidget"_s << u":/icons/bar_chart.png"_s
                               << true << true;
    QTest::newRow("line") << u"Line"_s << u"LineWidget"_s << u":/icons/line.png"_s << false
                          << false;
    QTest::newRow("image") << u"Image"_s << u"ImageWidget"_s << u":/icons/image-icon.png"_s << false
                           << false;
}

void TestGraphicRegistration::builtInTypes()
{
    QFETCH(QString, type);
    QFETCH(QString, className);
    QFETCH(QString, icon);
    QFETCH(bool, multi);
    QFETCH(bool, usesSignals);

    DashboardWidgetFactory &factory = DashboardWidgetFactory::instance();
    const QStringList names = factory.typeNames();
    factory.registerBuiltInTypes();
    QCOMPARE(factory.typeNames().size(), names.size());
    QCOMPARE(factory.typeNames().count(type), 1);
    QVERIFY(!factory.create(type.toLower()));

    std::unique_ptr<DashboardWidget> widget(factory.create(type));
    QVERIFY(widget);
    QCOMPARE(widget->typeName(), type);
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    QVERIFY(widget->inherits("DashboardWidget"));
    QVERIFY(!widget->parent());
    QVERIFY(widget->signalNames().isEmpty());
    QCOMPARE(widget->supportsMultipleSignals(), multi);
    QCOMPARE(widget->usesSignals(), usesSignals);
    QVERIFY(!factory.iconFor(type).isNull());
    QCOMPARE(iconImage(factory.iconFor(type)), iconImage(QIcon(icon)));
    QVERIFY(iconImage(factory.iconFor(type)) != iconImage(QIcon(u":/icons/default.png"_s)));

    // What a new widget saves loads into another one unchanged.
    std::unique_ptr<DashboardWidget> copy(factory.create(type));
    copy->loadConfig(widget->saveConfig());
    QCOMPARE(copy->saveConfig(), widget->saveConfig());
}

QTEST_MAIN(TestGraphicRegistration)
#include "tst_graphicregistration.moc"
