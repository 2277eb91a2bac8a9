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
    // Last: it registers types of its own.
    void typeNamesKeepRegistrationOrder();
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

// The palette lists the types in the order they were first registered, so
// it is the same on every start; a name registered again keeps its place.
void TestReadoutRegistration::typeNamesKeepRegistrationOrder()
{
    DashboardWidgetFactory &factory = DashboardWidgetFactory::instance();
    factory.registerBuiltInTypes();
    const QStringList builtIn = factory.typeNames();
    const QStringList paletteOrder{u"AnalogGauge"_s,    u"DigitalDisplay"_s, u"BarGraph"_s,
                                   u"Line"_s,           u"TextLabel"_s,      u"TrendPlot"_s,
                                   u"StateIndicator"_s, u"ErrorConsole"_s,   u"MessagesConsole"_s,
                                   u"Image"_s,          u"XYPlot"_s};
    QStringList expected;
    for (const QString &name : paletteOrder) {
        if (builtIn.contains(name))
            expected.append(name);
    }
    QCOMPARE(builtIn, expected);

    // Far more names than a hash would keep in this order by chance.
    const QStringList added{u"Zulu"_s, u"Alpha"_s,  u"Mike"_s, u"Bravo"_s, u"Yankee"_s,  u"Kilo"_s,
                            u"Echo"_s, u"Quebec"_s, u"Golf"_s, u"Oscar"_s, u"Charlie"_s, u"Xray"_s};
    for (const QString &name : added)
        factory.registerType(
            name, [] { return nullptr; }, QIcon());
    QCOMPARE(factory.typeNames(), builtIn + added);

    const QIcon icon(u":/icons/gauge.png"_s);
    factory.registerType(
        u"Mike"_s, [] { return nullptr; }, icon);
    factory.registerBuiltInTypes();
    QCOMPARE(factory.typeNames(), builtIn + added);
    QCOMPARE(iconImage(factory.iconFor(u"Mike"_s)), iconImage(icon));
}

QTEST_MAIN(TestReadoutRegistration)
#include "tst_readoutregistration.moc"
