// Links the widgets only through the factory, as the application does, so
// that it shows what registers itself at start-up and what registerBuiltInTypes
// adds. It names no widget class: the one table below states each type name
// with what the factory and the widget must say about it.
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

struct BuiltIn
{
    const char *type;
    const char *icon;
    bool multi;       // supportsMultipleSignals()
    bool usesSignals; // usesSignals()
};

// Every type the dashboard ships with, in palette order.
constexpr BuiltIn builtIns[] = {
    {"AnalogGauge", ":/icons/gauge.png", false, true},
    {"DigitalDisplay", ":/icons/display.png", false, true},
    {"BarGraph", ":/icons/bar_chart.png", true, true},
    {"Line", ":/icons/line.png", false, false},
    {"TextLabel", ":/icons/text.png", false, false},
    {"TrendPlot", ":/icons/line_chart.png", true, true},
    {"StateIndicator", ":/icons/state.png", false, false},
    {"ErrorConsole", ":/icons/error_console.png", false, true},
    {"MessagesConsole", ":/icons/message-console.png", false, true},
    {"Image", ":/icons/image-icon.png", false, false},
    {"XYPlot", ":/icons/xy_plot.png", false, false},
};
} // namespace

class TestWidgetRegistration : public QObject
{
    Q_OBJECT

private slots:
    void gaugeRegistersItselfAtStartUp();
    void builtInType_data();
    void builtInType();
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

void TestWidgetRegistration::builtInType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<bool>("usesSignals");
    for (const BuiltIn &row : builtIns)
        QTest::newRow(row.type) << QString::fromLatin1(row.type) << QString::fromLatin1(row.icon)
                                << row.multi << row.usesSignals;
}

// What each type is to the factory, the palette, routing and the layout file.
void TestWidgetRegistration::builtInType()
{
    QFETCH(QString, type);
    QFETCH(QString, icon);
    QFETCH(bool, multi);
    QFETCH(bool, usesSignals);

    DashboardWidgetFactory &factory = DashboardWidgetFactory::instance();
    factory.registerBuiltInTypes();
    QCOMPARE(factory.typeNames().count(type), 1);
    QVERIFY(!factory.create(type.toLower()));

    std::unique_ptr<DashboardWidget> widget(factory.create(type));
    QVERIFY(widget);
    QCOMPARE(widget->typeName(), type);
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), type + u"Widget"_s);
    QVERIFY(widget->inherits("DashboardWidget"));
    QCOMPARE(widget->supportsMultipleSignals(), multi);
    QCOMPARE(widget->usesSignals(), usesSignals);
    QCOMPARE(iconImage(factory.iconFor(type)), iconImage(QIcon(icon)));
    QVERIFY(iconImage(factory.iconFor(type)) != iconImage(QIcon(u":/icons/default.png"_s)));

    // What a new widget saves loads into another one unchanged.
    std::unique_ptr<DashboardWidget> copy(factory.create(type));
    copy->loadConfig(widget->saveConfig());
    QCOMPARE(copy->saveConfig(), widget->saveConfig());
}

// Each name creates a fresh, parentless widget with no signals, and each has
// a palette icon of its own.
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
    QStringList paletteOrder;
    for (const BuiltIn &row : builtIns)
        paletteOrder.append(QString::fromLatin1(row.type));
    QCOMPARE(builtIn, paletteOrder);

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
