// Links the widgets only through the factory, as the application does, so
// that it shows what registers itself at start-up and what registerBuiltInTypes
// adds. It deliberately names no widget class: every check runs over the
// factory's own type names.
#include "widgets/dashboardwidget.h"
#include "widgets/dashboardwidgetfactory.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(32, 32).toImage();
}
} // namespace

class TestWidgetRegistration : public QObject
{
    Q_OBJECT

private slots:
    void gaugeRegistersItselfAtStartUp();
    void everyTypeCreatesItsWidget();
    void unknownNames();
    // Last: it registers types of its own.
    void typeNamesKeepRegistrationOrder();
};

// Runs first, before anything calls registerBuiltInTypes.
void TestWidgetRegistration::gaugeRegistersItselfAtStartUp()
{
    DashboardWidgetFactory &factory = DashboardWidgetFactory::instance();
    QVERIFY(factory.typeNames().contains(u"AnalogGauge"_s));
    QVERIFY(factory.iconFor(u"AnalogGauge"_s).isNull());
    std::unique_ptr<DashboardWidget> gauge(factory.create(u"AnalogGauge"_s));
    QVERIFY(gauge);
    QCOMPARE(QString::fromLatin1(gauge->metaObject()->className()), u"AnalogGaugeWidget"_s);

    factory.registerBuiltInTypes();
    QCOMPARE(factory.typeNames().count(u"AnalogGauge"_s), 1);
    QCOMPARE(iconImage(factory.iconFor(u"AnalogGauge"_s)),
             iconImage(QIcon(u":/icons/gauge.png"_s)));
}

// Each name creates a fresh, parentless widget of its own class that calls
// itself by that name; the main window tells the kinds apart by class. Each
// has a palette icon of its own.
void TestWidgetRegistration::everyTypeCreatesItsWidget()
{
    DashboardWidgetFactory &factory = DashboardWidgetFactory::instance();
    factory.registerBuiltInTypes();
    const QStringList names = factory.typeNames();
    factory.registerBuiltInTypes();
    QCOMPARE(factory.typeNames(), names);

    const QImage fallback = iconImage(factory.iconFor(u"NoSuchType"_s));
    QList<QImage> icons;
    for (const QString &name : names) {
        QCOMPARE(names.count(name), 1);
        std::unique_ptr<DashboardWidget> widget(factory.create(name));
        QVERIFY2(widget, qPrintable(name));
        QCOMPARE(widget->typeName(), name);
        QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), name + u"Widget"_s);
        QVERIFY(!widget->parent());
        QVERIFY(widget->signalNames().isEmpty());
        std::unique_ptr<DashboardWidget> second(factory.create(name));
        QVERIFY(second && second.get() != widget.get());

        const QImage icon = iconImage(factory.iconFor(name));
        QVERIFY2(!icon.isNull() && icon != fallback, qPrintable(name));
        QVERIFY2(!icons.contains(icon), qPrintable(name + u" shares its icon"_s));
        icons.append(icon);
    }
}

// Names are compared exactly; anything else creates nothing and shows the
// default icon.
void TestWidgetRegistration::unknownNames()
{
    DashboardWidgetFactory &factory = DashboardWidgetFactory::instance();
    factory.registerBuiltInTypes();
    const QImage fallback = iconImage(QIcon(u":/icons/default.png"_s));
    QVERIFY(!fallback.isNull());
    for (const QString &name : {u"analoggauge"_s, QString(), u"Gauge"_s, u"AnalogGauge "_s}) {
        QVERIFY2(!factory.create(name), qPrintable(name));
        QCOMPARE(iconImage(factory.iconFor(name)), fallback);
    }
}

// The palette lists the types in the order they were first registered, so
// it is the same on every start; a name registered again keeps its place.
void TestWidgetRegistration::typeNamesKeepRegistrationOrder()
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

QTEST_MAIN(TestWidgetRegistration)
#include "tst_widgetregistration.moc"
