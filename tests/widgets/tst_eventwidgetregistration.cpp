/*
 * Runs one data-driven test on the shared widget factory, where each row pairs a type name with
 * the class expected behind it. The test registers the built-in types, checks that the name is
 * listed once and has an icon, then creates the widget and compares its class with the row in two
 * ways, by meta-object name and by casts.
 */
#include "widgets/dashboardwidgetfactory.h"
#include "widgets/errorconsolewidget.h"
#include "widgets/messagesconsolewidget.h"
#include "widgets/stateindicatorwidget.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// The widgets fed by state, error and message events are created by their
// type names, and the main window tells them apart by their classes.
class TestEventWidgetRegistration : public QObject
{
    Q_OBJECT

private slots:
    void createdByTypeName_data();
    void createdByTypeName();
};

void TestEventWidgetRegistration::createdByTypeName_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("className");

    QTest::newRow("StateIndicator") << u"StateIndicator"_s << u"StateIndicatorWidget"_s;
    QTest::newRow("ErrorConsole") << u"ErrorConsole"_s << u"ErrorConsoleWidget"_s;
    QTest::newRow("MessagesConsole") << u"MessagesConsole"_s << u"MessagesConsoleWidget"_s;
}

void TestEventWidgetRegistration::createdByTypeName()
{
    QFETCH(QString, type);
    QFETCH(QString, className);

    DashboardWidgetFactory &factory = DashboardWidgetFactory::instance();
    factory.registerBuiltInTypes();
    QCOMPARE(factory.typeNames().count(type), 1);
    QVERIFY(!factory.iconFor(type).isNull());

    // The test owns the widget, so it must have no parent that would delete it a second time.
    const std::unique_ptr<DashboardWidget> widget(factory.create(type));
    QVERIFY(widget);
    QCOMPARE(widget->parent(), nullptr);
    QCOMPARE(widget->typeName(), type);
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    QVERIFY(widget->signalNames().isEmpty());

    // The widget is cast to all three classes, so the ErrorConsole row must give false, true,
    // false.
    const bool indicator = qobject_cast<StateIndicatorWidget *>(widget.get()) != nullptr;
    const bool errors = qobject_cast<ErrorConsoleWidget *>(widget.get()) != nullptr;
    const bool messages = qobject_cast<MessagesConsoleWidget *>(widget.get()) != nullptr;
    QCOMPARE(indicator, type == u"StateIndicator");
    QCOMPARE(errors, type == u"ErrorConsole");
    QCOMPARE(messages, type == u"MessagesConsole");
}

QTEST_MAIN(TestEventWidgetRegistration)
#include "tst_eventwidgetregistration.moc"
