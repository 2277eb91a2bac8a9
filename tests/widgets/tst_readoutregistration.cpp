// Links the widgets only through the factory, as the application does, so
// that it shows what registers itself at start-up and what registerBuiltInTypes
// adds. It deliberately names no widget class.
#include "widgets/dashboardwidget.h"
#include "widgets/dashboardwidgetfactory.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestReadoutRegistration : public QObject
{
    Q_OBJECT

private slots:
    void gaugeRegistersItselfAtStartUp();
    void builtInTypes_data();
    void builtInTypes();
};

static QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(32, 32).toImage();
}

// Runs first, before anything calls registerBuiltInTypes.
void TestReadoutRegistration::gaugeRegistersItselfAtStartUp()
{
    DashboardWidgetFactory &factory = DashboardWidgetFactory::instance();
    QVERIFY(factory.typeNames().contains(u"AnalogGauge"_s));
    QVERIFY(factory.iconFor(u"AnalogGauge"_s).isNull());
    std::unique_ptr<DashboardWidget> gauge(factory.create(u"AnalogGauge"_s));
    QVERIFY(gauge);
    QCOMPARE(QString::fromLatin1(gauge->metaObject()->className()), u"AnalogGaugeWidget"_s);

    factory.registerBuiltInTypes();
    QCOMPARE(factory.typeNames().count(u"AnalogGauge"_s), 1);
    QVERIFY(!factory.iconFor(u"AnalogGauge"_s).isNull());
    QCOMPARE(iconImage(factory.iconFor(u"AnalogGauge"_s)),
             iconImage(QIcon(u":/icons/gauge.png"_s)));
}

void TestReadoutRegistration::builtInTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("icon");

    QTest::newRow("gauge") << u"AnalogGauge"_s << u"AnalogGaugeWidget"_s << u":/icons/gauge.png"_s;
    QTest::newRow("display") << u"DigitalDisplay"_s << u"DigitalDisplayWidget"_s
                             << u":/icons/display.png"_s;
    QTest::newRow("label") << u"TextLabel"_s << u"TextLabelWidget"_s << u":/icons/text.png"_s;
}

void TestReadoutRegistration::builtInTypes()
{
    QFETCH(QString, type);
    QFETCH(QString, className);
    QFETCH(QString, icon);

    DashboardWidgetFactory &factory = DashboardWidgetFactory::instance();
    factory.registerBuiltInTypes();
    const QStringList names = factory.typeNames();
    factory.registerBuiltInTypes();
    QCOMPARE(factory.typeNames().size(), names.size());
    QCOMPARE(factory.typeNames().count(type), 1);

    std::unique_ptr<DashboardWidget> widget(factory.create(type));
    QVERIFY(widget);
    QCOMPARE(widget->typeName(), type);
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    QVERIFY(widget->inherits("DashboardWidget"));
    QVERIFY(!widget->parent());
    QVERIFY(widget->signalNames().isEmpty());
    QCOMPARE(iconImage(factory.iconFor(type)), iconImage(QIcon(icon)));
}

QTEST_MAIN(TestReadoutRegistration)
#include "tst_readoutregistration.moc"
