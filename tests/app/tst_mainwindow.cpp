/*
 * Exercises a complete Polaxis window from outside: through its toolbar actions, the signals of
 * its SerialManager, its route functions and, in some tests, a pseudo terminal. Each test builds
 * its own window, places widgets in the design scene, feeds data in, and reads the outcome from
 * the widgets, labels and status bar. One project folder is written before the first test and
 * shared, while the installed definitions are reset before each one. A modal dialog blocks the
 * call that opens it, so its answer has to be queued on a ModalDriver before the action is
 * triggered.
 */
#include "app/polaxis.h"
#include "app/portcombobox.h"
#include "app/startup.h"
#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"
#include "capturingwidget.h"
#include "common/modaldriver.h"
#include "common/ptypair.h"
#include "serial/serialmanager.h"
#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"
#include "widgets/consolewidget.h"
#include "widgets/digitaldisplaywidget.h"
#include "widgets/errorconsolewidget.h"
#include "widgets/messagesconsolewidget.h"
#include "widgets/plots/trendplotwidget.h"
#include "widgets/plots/xyplotwidget.h"
#include "widgets/stateindicatorwidget.h"
#include "windowfixture.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QGraphicsRectItem>
#include <QLabel>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The numbers here decide the expected values further down. TEMP_C adds -40 after scaling by 0.5,
// so a raw coolant value of 200 is shown as 200 * 0.5 - 40 = 60, and 100 as 10. RAW leaves rpm
// unchanged.
const char definitionsText[] = R"(
DASHBOARD_MAPPING(TEMP_C, -40, 0.5)
DASHBOARD_SIGNAL(coolant, "Coolant temperature", TEMP_C)
DASHBOARD_SIGNAL(rpm, "Engine speed", RAW)
DASHBOARD_STATE_GROUP(MODE, "Operating mode")
DASHBOARD_STATE(MODE, RUN, "Running")
DASHBOARD_ERROR(E_HOT, 17, "Over temperature")
)";

// Joining with newlines lets one string comparison check the text, order and number of the
// console's lines together.
QString consoleText(ConsoleWidget *console)
{
    return console->lines().join(u'\n');
}

// Answers the "No File" warning that Play shows while nothing is chosen.
void pressPlay(Polaxis &window, ModalDriver &driver)
{
    // Queued first, because playButton() returns only after the warning has been answered. The
    // window then enters Play mode although no file was chosen, which the mode tests rely on.
    driver.expect<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::Ok)->click(); });
    window.playButton();
    QVERIFY(driver.done());
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and calls a test once for each
// row that its "_data" partner adds.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void toolbarsAndControls();
    void modeTransitions_data();
    void modeTransitions();
    void designModeReachesItems();
    void idleModeClearsThePlots();
    void layoutButtonsLogAlsoWhenCancelled_data();
    void layoutButtonsLogAlsoWhenCancelled();

    void valuesAreMappedAndMatchedByBaseName_data();
    void valuesAreMappedAndMatchedByBaseName();
    void oneCallPerWidgetTopmostFirst();
    void childAndForeignItemsAreSkipped();
    void valuesCarryWallClockTime();
    void playbackModesIgnoreLiveValuesOnly();
    void statesMatchGroupsCaseInsensitively();
    void errorsAndMessagesReachEveryConsole();

    void inventedNamesAreBounded();
    void liveThroughPseudoTerminal();
    void unpluggedDeviceIsReconnected();
    void typedRateMustBeANumber();
    void modeStaysVisibleBesideMessages();
    void modeActionsLookPressed();
    void keysReachTheirActions();
    void closingAsksToSaveAChangedLayout_data();
    void closingAsksToSaveAChangedLayout();
    void failedOpenIsReported();
    void typedPortAndRate();
    void portListIsReadWhenOpened();

private:
    // A member, so that the project folder exists until the last test has run; QTemporaryDir
    // removes it on destruction.
    QTemporaryDir m_dir;
    // Path of the written project folder. It stays the same for the whole run, and an empty value
    // means that writing failed.
    QString m_project;
};

void TestMainWindow::initTestCase()
{
    // Moves the standard locations to test directories, so the windows built later do not read or
    // write the user's own files there. It has to come before anything asks for such a path.
    QStandardPaths::setTestModeEnabled(true);
    m_project = writeProject(m_dir, definitionsText);
    // When initTestCase fails, Qt Test runs none of the test functions, so no test needs to check
    // the path again.
    QVERIFY(!m_project.isEmpty());
}

void TestMainWindow::init()
{
    // Runs before every test and every data row. Definitions are installed by a free function and
    // not on a window, so without this reset a test that applies no project could see those of an
    // earlier one.
    installProjectDefinitions(nullptr);
}

void TestMainWindow::toolbarsAndControls()
{
    Polaxis window;
    QCOMPARE(window.statusBar()->currentMessage(), u"Idle"_s);
    QStringList names;
    const QList<QToolBar *> toolbars = window.findChildren<QToolBar *>();
    for (QToolBar *toolbar : toolbars)
        names << toolbar->objectName() + u'=' + toolbar->windowTitle();
    // Compares names, titles, order and count at once: a toolbar that is added, renamed or created
    // in another sequence fails here.
    QCOMPARE(names,
             (QStringList{u"tb_controls=Controls"_s, u"tb_export=Export"_s, u"tb_io=I/O"_s}));
    for (const QString &text :
         {u"Design"_s, u"Save Layout"_s, u"Load Layout"_s, u"Record"_s, u"Stop"_s, u"Play"_s})
        QVERIFY2(toolbarAction(window, text), qPrintable(text));
    auto *palette = window.findChild<QListWidget *>();
    // A new window is Idle, and the palette can be used only in Design mode.
    QVERIFY(!palette->isEnabled());
    // A lower bound only, so more palette entries do not break the test.
    QVERIFY(palette->count() >= 3);
    QVERIFY(connectButton(window));
    QCOMPARE(window.findChild<QLabel *>(u"lineRateLabel"_s)->text(), QString());
}

void TestMainWindow::modeTransitions_data()
{
    // Holds action names separated by blanks, triggered in turn. "Play Stop" leads to Pause,
    // because Stop pauses while the window is playing.
    QTest::addColumn<QString>("start"); // how the window gets to its mode
    QTest::addColumn<QString>("press"); // the action pressed then
    // Stored as an int, so the test data needs no metatype for the enum; the test converts the
    // window's mode the same way before comparing.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("stopText");

    struct Row
    {
        const char *name, *start, *press;
        Polaxis::Mode mode;
        const char16_t *status, *stop;
    };
    // Crosses Idle, Design, Play and Pause with the three actions. Play during Play has no row
    // because the action is disabled then. The last column is the text the Stop action bears after
    // the press: "Pause" in the rows that end in Play, otherwise "Stop".
    const Row rows[] = {
        {"Idle, Design", "", "Design", Polaxis::Design, u"Design Mode", u"Stop"},
        {"Idle, Play", "", "Play", Polaxis::Play, u"Playing...", u"Pause"},
        {"Idle, Stop", "", "Stop", Polaxis::Idle, u"Idle", u"Stop"},
        {"Design, Design", "Design", "Design", Polaxis::Idle, u"Idle", u"Stop"},
        {"Design, Play", "Design", "Play", Polaxis::Play, u"Playing...", u"Pause"},
        {"Design, Stop", "Design", "Stop", Polaxis::Idle, u"Idle", u"Stop"},
        {"Play, Design", "Play", "Design", Polaxis::Design, u"Design Mode", u"Stop"},
        {"Play, Pause", "Play", "Stop", Polaxis::Pause, u"Pause...", u"Stop"},
        {"Pause, Design", "Play Stop", "Design", Polaxis::Design, u"Design Mode", u"Stop"},
        {"Pause, Play", "Play Stop", "Play", Polaxis::Play, u"Playing...", u"Pause"},
        {"Pause, Stop", "Play Stop", "Stop", Polaxis::Idle, u"Idle", u"Stop"},
    };
    for (const Row &row : rows)
        QTest::newRow(row.name) << QString::fromLatin1(row.start) << QString::fromLatin1(row.press)
                                << int(row.mode) << QString::fromUtf16(row.status)
                                << QString::fromUtf16(row.stop);
}

void TestMainWindow::modeTransitions()
{
    QFETCH(QString, start);
    QFETCH(QString, press);
    QFETCH(int, mode);
    QFETCH(QString, status);
    QFETCH(QString, stopText);

    Polaxis window;
    ModalDriver driver;
    auto trigger = [&](const QString &name) {
        // Starting playback brings up the "No File" warning, so this press needs a queued answer;
        // the other actions can be triggered directly.
        if (name == u"Play" && window.mode() != Polaxis::Play) {
            pressPlay(window, driver);
            return;
        }
        // The Stop action's text reads "Pause" while playing.
        QAction *a = toolbarAction(
            window, name == u"Stop" && window.mode() == Polaxis::Play ? u"Pause"_s : name);
        QVERIFY(a);
        a->trigger();
    };
    // For "Play Stop", the first step answers the warning and enters Play. The second finds the
    // Stop action under its text "Pause" and enters Pause. SkipEmptyParts keeps a start without
    // names from producing a nameless step.
    for (const QString &step : start.split(u' ', Qt::SkipEmptyParts))
        trigger(step);
    trigger(press);

    QCOMPARE(int(window.mode()), mode);
    QCOMPARE(window.statusBar()->currentMessage(), status);
    // The action is looked up by its text, so finding it already proves that the text has changed
    // with the mode.
    QAction *stop = toolbarAction(window, stopText);
    QVERIFY(stop);
    QCOMPARE(stop->toolTip(), mode == Polaxis::Play ? u"Pause playback"_s : u"Stop"_s);
    QCOMPARE(toolbarAction(window, u"Play"_s)->isEnabled(), mode != Polaxis::Play);
    QCOMPARE(window.findChild<QListWidget *>()->isEnabled(), mode == Polaxis::Design);
}

void TestMainWindow::designModeReachesItems()
{
    Polaxis window;
    place(window, new CapturingWidget);
    // Taken while the scene holds a single dashboard item, so the first one is certain to be the
    // item just placed. The nested plot is added only afterwards.
    auto *item = static_cast<DashboardItem *>(window.designScene()->dashboardItems().constFirst());
    // A trend plot inside another item is still put back on its own clock.
    auto *nestedPlot = place(window, new TrendPlotWidget, 0, item);
    nestedPlot->setExternalClock(true);
    toolbarAction(window, u"Design"_s)->trigger();
    QVERIFY(window.designScene()->designMode());
    QVERIFY(item->isDesignMode());
    // Set again, so that the check at the end shows what leaving Design mode does, whatever
    // entering it did to the flag.
    nestedPlot->setExternalClock(true);
    toolbarAction(window, u"Design"_s)->trigger();
    QVERIFY(!window.designScene()->designMode());
    QVERIFY(!item->isDesignMode());
    QVERIFY(!nestedPlot->externalClock());
}

// Entering Idle drops what the plots have gathered: the trend plot's history
// and the X/Y plot's points, which values reach through routing.
void TestMainWindow::idleModeClearsThePlots()
{
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    auto *xy = place(window, new XYPlotWidget);
    xy->loadConfig(QJsonObject{{u"xSignal"_s, u"rpm"_s}, {u"ySignal"_s, u"coolant"_s}});
    auto *trend = place(window, new TrendPlotWidget);
    trend->setSignalNames({u"rpm"_s});
    // An X/Y point needs a value for both axes. The first rpm value gives none, coolant then
    // completes (1000, 60), and the second rpm value adds (2000, 60): two points from three
    // values.
    window.routeValueAt(u"rpm"_s, 1000, 1.0);
    window.routeValueAt(u"coolant"_s, 200, 1.05);
    window.routeValueAt(u"rpm"_s, 2000, 1.1);
    QCOMPARE(xy->points().size(), 2);
    QCOMPARE(xy->points().newest(), QPointF(2000, 60)); // coolant mapped
    QVERIFY(trend->history().buffer(u"rpm"_s));

    // The window is already Idle, so it has to go into Design and back for Idle to be entered at
    // all.
    toolbarAction(window, u"Design"_s)->trigger();
    toolbarAction(window, u"Design"_s)->trigger();
    QCOMPARE(int(window.mode()), int(Polaxis::Idle));
    QVERIFY(xy->points().isEmpty());
    // The history returns a null buffer for a signal it holds nothing for, so the null check shows
    // that the data is gone, not just hidden.
    QVERIFY(!trend->history().buffer(u"rpm"_s));
}

void TestMainWindow::layoutButtonsLogAlsoWhenCancelled_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("trace");
    QTest::newRow("save") << u"Save Layout"_s << u"Layout saved"_s;
    QTest::newRow("load") << u"Load Layout"_s << u"Layout loaded"_s;
}

void TestMainWindow::layoutButtonsLogAlsoWhenCancelled()
{
    QFETCH(QString, button);
    QFETCH(QString, trace);
    // The trace is a debug message of this category and has to be enabled for the test to see it.
    QLoggingCategory::setFilterRules(u"polaxis.window.debug=true"_s);
    // A failing QVERIFY returns early; the guard restores the filter rules on that path too, so
    // later tests keep their normal logging.
    const auto quiet = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    ModalDriver driver;
    driver.expect<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
    // This is the actual check: Qt Test fails a test when a message announced with ignoreMessage
    // never arrives. It has to be set up before the action is triggered.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(trace));
    toolbarAction(window, button)->trigger();
    QVERIFY(driver.done());
}

void TestMainWindow::valuesAreMappedAndMatchedByBaseName_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<double>("raw");
    QTest::addColumn<QList<double>>("received");

    QTest::newRow("bare name, mapped")
        << QStringList{u"coolant"_s} << u"coolant"_s << 200.0 << QList<double>{60.0};
    QTest::newRow("name and label") << QStringList{u"coolant : Coolant temperature"_s}
                                    << u"coolant"_s << 100.0 << QList<double>{10.0};
    QTest::newRow("blanks around the name")
        << QStringList{u"  rpm  "_s} << u"rpm"_s << 3000.0 << QList<double>{3000.0};
    // Signal names are compared with their case, so nothing is received here. State groups behave
    // differently, as statesMatchGroupsCaseInsensitively shows.
    QTest::newRow("case differs") << QStringList{u"RPM"_s} << u"rpm"_s << 1.0 << QList<double>{};
    // The base name is the part before the colon, so both entries stand for rpm. The widget still
    // gets the value once, not once per entry.
    QTest::newRow("same base twice")
        << QStringList{u"rpm"_s, u"rpm:2"_s} << u"rpm"_s << 5.0 << QList<double>{5.0};
    QTest::newRow("undeclared signal stays raw")
        << QStringList{u"other"_s} << u"other"_s << 7.5 << QList<double>{7.5};
    QTest::newRow("not listed") << QStringList{u"rpm"_s} << u"coolant"_s << 1.0 << QList<double>{};
}

void TestMainWindow::valuesAreMappedAndMatchedByBaseName()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, signal);
    QFETCH(double, raw);
    QFETCH(QList<double>, received);

    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    auto *widget = place(window, new CapturingWidget(entries));
    // Emitting the manager's signal stands in for a received line and needs no port. The checks
    // follow without running an event loop, so routing has to be finished when emit returns.
    emit window.serial()->lineParsed(1.0, {{signal, raw}});
    QList<double> values;
    for (const CapturingWidget::Call &call : std::as_const(widget->calls)) {
        QCOMPARE(call.name, signal);
        values << call.value;
    }
    QCOMPARE(values, received);
    // The latest values are stored before mapping: for coolant the window keeps 200 while the
    // widget receives 60. They are stored even in the rows where no widget takes the value.
    QCOMPARE(window.latestValues().value(signal), raw);
}

void TestMainWindow::oneCallPerWidgetTopmostFirst()
{
    Polaxis window;
    QList<QString> order;
    // Adds its tag to a list shared by the three widgets, which gives the order of calls across
    // widgets; the call list of a CapturingWidget covers only itself.
    struct Ordered : CapturingWidget
    {
        Ordered(QString tag, QList<QString> *order)
            : CapturingWidget({u"rpm"_s})
            , tag(std::move(tag))
            , order(order)
        {}
        void setValueForSignalAt(const QString &n, double v, double t) override
        {
            CapturingWidget::setValueForSignalAt(n, v, t);
            order->append(tag);
        }
        QString tag;
        QList<QString> *order;
    };
    // The stacking values 1, 5 and 3 are chosen so that neither the order of placing (low, top,
    // middle) nor its reverse matches the expected top, middle, low.
    place(window, new Ordered(u"low"_s, &order), 1);
    place(window, new Ordered(u"top"_s, &order), 5);
    place(window, new Ordered(u"middle"_s, &order), 3);
    emit window.serial()->lineParsed(0.0, {{u"rpm"_s, 1.0}, {u"speed"_s, 2.0}});
    QCOMPARE(order, (QList<QString>{u"top"_s, u"middle"_s, u"low"_s}));
}

void TestMainWindow::childAndForeignItemsAreSkipped()
{
    Polaxis window;
    auto *parentWidget = place(window, new CapturingWidget({u"rpm"_s}));
    QGraphicsItem *parentItem = nullptr;
    // items() lists child items as well as top-level ones, hence the check of the type. The second
    // widget is placed after this loop, so there is only one dashboard item to find.
    const QList<QGraphicsItem *> items = window.designScene()->items();
    for (QGraphicsItem *item : items) {
        if (item->type() == DashboardItem::Type)
            parentItem = item;
    }
    auto *child = place(window, new CapturingWidget({u"rpm"_s}), 0, parentItem);
    // A plain rectangle is no DashboardItem; routing has to pass over it without treating it as
    // one.
    window.designScene()->addRect(0, 0, 10, 10);
    emit window.serial()->lineParsed(0.0, {{u"rpm"_s, 4.0}});
    QCOMPARE(parentWidget->calls.size(), 1);
    QCOMPARE(child->calls.size(), 0);
}

void TestMainWindow::valuesCarryWallClockTime()
{
    Polaxis window;
    auto *widget = place(window, new CapturingWidget({u"rpm"_s}));
    // The exact time used by routing cannot be known here, so it is enclosed between two readings
    // of the same clock.
    const double before = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    // The device's own time stamp (12.5 s) does not reach value widgets.
    emit window.serial()->lineParsed(12.5, {{u"rpm"_s, 1.0}});
    const double after = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    QCOMPARE(widget->calls.size(), 1);
    QVERIFY(widget->calls[0].tSec >= before && widget->calls[0].tSec <= after);
    // Playback's own time is passed through in every mode.
    window.routeValueAt(u"rpm"_s, 2.0, 3.25);
    QCOMPARE(widget->calls[1].tSec, 3.25);
}

void TestMainWindow::playbackModesIgnoreLiveValuesOnly()
{
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    auto *widget = place(window, new CapturingWidget({u"rpm"_s}));
    auto *errors = place(window, new ErrorConsoleWidget);
    auto *indicator = place(window, new StateIndicatorWidget);
    indicator->setGroupId(u"MODE"_s);
    ModalDriver driver;
    pressPlay(window, driver);
    // Tries both ways in for live values: a parsed line, and routeValue, which is given no time. A
    // value counts as ignored only if it reaches neither the widget nor the latest values, so the
    // check can be repeated after the change to Pause.
    auto valuesAreIgnored = [&] {
        emit window.serial()->lineParsed(1.0, {{u"rpm"_s, 1.0}});
        window.routeValue(u"rpm"_s, 2.0);
        return widget->calls.isEmpty() && !window.latestValues().contains(u"rpm"_s);
    };
    QVERIFY(valuesAreIgnored());
    toolbarAction(window, u"Pause"_s)->trigger();
    QVERIFY(valuesAreIgnored());
    QCOMPARE(window.mode(), Polaxis::Pause);
    // Errors and states still get through in Pause; only live values are held back.
    emit window.serial()->errorParsed(1.0, u"E_HOT"_s);
    emit window.serial()->stateParsed(1.0, u"MODE"_s, u"RUN"_s);
    QCOMPARE(consoleText(errors), u"[1.000s] E_HOT : Over temperature"_s);
    QCOMPARE(indicator->stateDisplay(), u"Running"_s);
    // routeValueAt carries playback's own time and is let through. The total of one call also
    // confirms that none of the four live attempts was delivered late.
    window.routeValueAt(u"rpm"_s, 3.0, 9.0);
    QCOMPARE(widget->calls.size(), 1);
}

void TestMainWindow::statesMatchGroupsCaseInsensitively()
{
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    auto *lower = place(window, new StateIndicatorWidget);
    lower->setGroupId(u"mode"_s);
    auto *other = place(window, new StateIndicatorWidget);
    other->setGroupId(u"FAN"_s);
    emit window.serial()->stateParsed(0.0, u"MODE"_s, u"RUN"_s);
    // The indicator takes over the id as sent, "RUN", even though its own group is written in
    // lower case.
    QCOMPARE(lower->stateId(), u"RUN"_s);
    QCOMPARE(lower->stateDisplay(), u"Running"_s);
    QVERIFY(other->stateId().isEmpty());
    // An undeclared state shows its id; playback's empty label is looked up.
    emit window.serial()->stateParsed(0.0, u"MODE"_s, u"STOP"_s);
    QCOMPARE(lower->stateDisplay(), u"STOP"_s);
    window.routeState(u"MODE"_s, u"RUN"_s, QString());
    QCOMPARE(lower->stateDisplay(), u"Running"_s);
}

void TestMainWindow::errorsAndMessagesReachEveryConsole()
{
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    auto *errors = place(window, new ErrorConsoleWidget);
    // The topmost item may be a part inside the dashboard item, so the loop climbs to the
    // outermost parent before it is used to nest a second console.
    QGraphicsItem *errorItem = window.designScene()->items(Qt::DescendingOrder).constFirst();
    while (errorItem->parentItem())
        errorItem = errorItem->parentItem();
    auto *nested = place(window, new ErrorConsoleWidget, 0, errorItem);
    auto *messages = place(window, new MessagesConsoleWidget);
    // Consoles show the device's own time with three decimals, 2.5 as "[2.500s]", whereas value
    // widgets get wall clock time. A nested console is served too, unlike a nested value widget.
    emit window.serial()->errorParsed(2.5, u"E_HOT"_s);
    // An undeclared error has no text to look up, so its id appears in both places.
    emit window.serial()->errorParsed(2.75, u"E_UNKNOWN"_s);
    emit window.serial()->unrecognizedParsed(3.0, u"hello 100% there"_s);
    const QString expected = u"[2.500s] E_HOT : Over temperature\n[2.750s] E_UNKNOWN : E_UNKNOWN"_s;
    QCOMPARE(consoleText(errors), expected);
    QCOMPARE(consoleText(nested), expected);
    QCOMPARE(consoleText(messages), u"[3.000s] hello 100% there"_s);
}

void TestMainWindow::liveThroughPseudoTerminal()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    Polaxis window;
    StartupOptions options;
    options.project = m_project;
    options.port = pty.devicePath();
    options.baud = 57600;
    // The project is settled first and the port is opened by applyStartupSession, after the
    // widgets have been placed, so they are there when the first line comes in.
    settleProject(window, options);
    auto *display = place(window, new DigitalDisplayWidget);
    display->setSignalNames({u"coolant : Coolant temperature"_s});
    auto *messages = place(window, new MessagesConsoleWidget);
    applyStartupSession(window, options);
    QVERIFY(window.serial()->isOpen());
    QCOMPARE(connectButton(window)->text(), u"Disconnect"_s);

    QSignalSpy lines(window.serial(), &SerialManager::lineParsed);
    // The first line consists of assignments and becomes values. The second starts with a time and
    // free text, and ends up in the messages console. The bytes arrive through the event loop, so
    // the checks that follow have to poll.
    QVERIFY(pty.write("coolant=200 rpm=900\n7.5 boot ok\n"));
    QTRY_COMPARE(consoleText(messages), u"[7.500s] boot ok"_s);
    auto *digits = display->findChild<QLabel *>();
    QVERIFY(digits);
    QTRY_COMPARE(digits->text(), u"60.0"_s);
    QCOMPARE(window.latestValues().value(u"rpm"_s), 900.0);
    // The read-out counts the lines of the last second.
    QTRY_COMPARE_WITH_TIMEOUT(window.findChild<QLabel *>(u"lineRateLabel"_s)->text(),
                              u"2 lines/s"_s, 3000);

    // The device goes away: the port closes, the user is told in plain
    // words, and the window waits for the device until Disconnect.
    QSignalSpy closed(window.serial(), &SerialManager::portClosed);
    pty.closeDevice();
    QVERIFY(closed.wait(5000));
    // The port is closed while the button still says "Disconnect": the button follows the wish to
    // be connected, not the state of the port.
    QVERIFY(!window.serial()->isOpen());
    QCOMPARE(window.statusBar()->currentMessage(),
             u"Serial: The device on %1 went away."_s.arg(pty.devicePath()));
    QCOMPARE(connectButton(window)->text(), u"Disconnect"_s);
    QCOMPARE(window.findChild<QLabel *>(u"lineRateLabel"_s)->text(),
             u"waiting for %1\u2026"_s.arg(pty.devicePath()));
    connectButton(window)->click();
    QCOMPARE(connectButton(window)->text(), u"Connect"_s);
    QCOMPARE(window.findChild<QLabel *>(u"lineRateLabel"_s)->text(), QString());
}

void TestMainWindow::inventedNamesAreBounded()
{
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    // 9999 is the last name made up below (99 * 100 + 99), so it arrives long after the window has
    // stopped storing new names.
    auto *widget = place(window, new CapturingWidget({u"junk9999"_s}));
    // A device that makes up a hundred names a line, as one on the wrong
    // baud rate does, for a while.
    for (int line = 0; line < 100; ++line) {
        QMap<QString, double> values;
        // No name occurs twice: 100 lines of 100 names give 10,000 different ones. The limit has
        // to be lower than that for this test to mean anything.
        for (int i = 0; i < 100; ++i)
            values.insert(u"junk%1"_s.arg(line * 100 + i), i);
        if (line == 99)
            values.insert(u"rpm"_s, 1200);
        emit window.serial()->lineParsed(line, values);
    }
    const QMap<QString, double> latest = window.latestValues();
    // The extra one is rpm, which is declared and does not count towards the limit.
    QCOMPARE(latest.size(), Polaxis::maxUndeclaredNames + 1);
    // Declared signals are kept however many names came before them, and
    // values still reach the widgets that show them.
    QCOMPARE(latest.value(u"rpm"_s), 1200.0);
    QCOMPARE(widget->calls.size(), 1);
    QVERIFY(window.statusBar()->currentMessage().contains(u"undeclared signal names"_s));
}

void TestMainWindow::unpluggedDeviceIsReconnected()
{
    // A stable path (as a udev rule gives a bench adapter) that points at a
    // new terminal once the device is "plugged in" again.
    QTemporaryDir dir;
    const QString link = dir.filePath(u"ttyBENCH"_s);
    auto first = std::make_unique<PtyPair>();
    QVERIFY(QFile::link(first->devicePath(), link));
    Polaxis window;
    auto *messages = place(window, new MessagesConsoleWidget);
    window.connectTo(link, 0);
    QVERIFY(window.serial()->isOpen());

    // The spy has to exist before the device is closed, or the signal could be missed.
    QSignalSpy closed(window.serial(), &SerialManager::portClosed);
    first->closeDevice();
    QVERIFY(closed.wait(5000));
    PtyPair second;
    QVERIFY(second.isValid());
    // QFile::link does not replace an existing file, so the old link has to go first.
    QVERIFY(QFile::remove(link));
    QVERIFY(QFile::link(second.devicePath(), link));
    // Nothing is clicked here: the window opens the port again by itself once the path leads to a
    // working terminal.
    QTRY_VERIFY_WITH_TIMEOUT(window.serial()->isOpen(), 5000);
    QCOMPARE(connectButton(window)->text(), u"Disconnect"_s);
    QVERIFY(second.write("1.0 back again\n"));
    QTRY_COMPARE(consoleText(messages), u"[1.000s] back again"_s);

    // Disconnect ends it: a device that goes away afterwards is not waited for.
    connectButton(window)->click();
    QVERIFY(!window.serial()->isOpen());
    QCOMPARE(connectButton(window)->text(), u"Connect"_s);
}

void TestMainWindow::typedRateMustBeANumber()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    Polaxis window;
    window.findChild<PortComboBox *>()->setCurrentText(pty.devicePath());
    // The rate box is simply the last combo box in the window, and PortComboBox is one as well.
    // Another combo box created after it would be picked here instead.
    window.findChildren<QComboBox *>().last()->setCurrentText(u"abc"_s);
    ModalDriver driver;
    // Copied out while the box is open, since its texts are compared only after the click has
    // returned and the box is closed.
    QString title, text;
    driver.expect<QMessageBox>([&](QMessageBox *box) {
        title = box->windowTitle();
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    connectButton(window)->click();
    QVERIFY(driver.done());
    QCOMPARE(title, u"Serial"_s);
    QCOMPARE(text, u"Invalid baud rate: abc"_s);
    QVERIFY(!window.serial()->isOpen());
    QCOMPARE(connectButton(window)->text(), u"Connect"_s);
}

void TestMainWindow::modeStaysVisibleBesideMessages()
{
    Polaxis window;
    auto *label = window.findChild<QLabel *>(u"modeLabel"_s);
    QVERIFY(label);
    QCOMPARE(label->text(), u"Idle"_s);
    // The label's width depends on the layout, so the window has to be really on screen before it
    // is measured.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.designButton();
    // A temporary message takes over the status bar, so the mode has to be readable from its own
    // label.
    window.statusBar()->showMessage(u"Project: somewhere"_s, 3000);
    QCOMPARE(label->text(), u"Design Mode"_s);
    // Wide enough for the longer text, not left at the width of "Idle".
    QTRY_VERIFY2(label->width() >= label->sizeHint().width(),
                 qPrintable(u"%1 < %2"_s.arg(label->width()).arg(label->sizeHint().width())));
    window.designButton();
    QCOMPARE(label->text(), u"Idle"_s);
}

void TestMainWindow::modeActionsLookPressed()
{
    Polaxis window;
    QAction *design = toolbarAction(window, u"Design"_s);
    QAction *record = toolbarAction(window, u"Record"_s);
    QVERIFY(design->isCheckable() && record->isCheckable());
    design->trigger();
    QVERIFY(design->isChecked());
    // Record cannot start without a port: the press does not stay in.
    ModalDriver driver;
    driver.expect<QMessageBox>([](QMessageBox *box) { box->button(QMessageBox::Ok)->click(); });
    record->trigger();
    QVERIFY(driver.done());
    QVERIFY(!record->isChecked());
    // The failed Record press must not disturb the mode that was active before it.
    QVERIFY(design->isChecked());
    design->trigger();
    QVERIFY(!design->isChecked());
    QCOMPARE(window.mode(), Polaxis::Idle);
}

void TestMainWindow::keysReachTheirActions()
{
    Polaxis window;
    window.show();
    // Shortcuts work only in the active window, so key presses sent earlier could be lost.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    ModalDriver driver;
    QString seen;
    // Expectations are used up in the order they are queued: this one answers Ctrl+S, the next
    // Ctrl+O. The titles collected in "seen" prove that each key opened its own dialog.
    driver.expect<QFileDialog>([&](QFileDialog *dialog) {
        seen += dialog->windowTitle() + u'|';
        dialog->reject();
    });
    driver.expect<QFileDialog>([&](QFileDialog *dialog) {
        seen += dialog->windowTitle() + u'|';
        dialog->reject();
    });
    // Each dialog takes the focus; the window has it back for the next key.
    const auto press = [&window](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, key, modifiers);
    };
    press(Qt::Key_S, Qt::ControlModifier);
    press(Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(seen, u"Save Layout|Load Layout|"_s);
    QVERIFY(driver.done());
    // The help is a window of its own, not a modal box.
    press(Qt::Key_F1, Qt::NoModifier);
    QWidget *help = nullptr;
    // The lookup is repeated on every poll, because the help box need not exist yet when the key
    // press returns.
    QTRY_VERIFY((help = window.findChild<QDialog *>(u"helpBox"_s)) && help->isVisible());
    QCOMPARE(help->windowTitle(), u"Polaxis Help"_s);
    help->close();
    QVERIFY(toolbarAction(window, u"Save Layout"_s)->toolTip().contains(u"Ctrl+S"_s));
    // The layout has not been changed, so the window closes without a question and no answer is
    // queued.
    press(Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!window.isVisible());
}

void TestMainWindow::closingAsksToSaveAChangedLayout_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("cancel keeps the window") << int(QMessageBox::Cancel) << false;
    QTest::newRow("discard closes") << int(QMessageBox::Discard) << true;
    // Cancelling the file dialog means nothing was saved, so closing has to be called off as well
    // or the changes would be lost.
    QTest::newRow("save, then cancel the file dialog, keeps the window")
        << int(QMessageBox::Save) << false;
}

void TestMainWindow::closingAsksToSaveAChangedLayout()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    Polaxis window;
    window.show();
    // An unchanged dashboard closes without a question.
    QVERIFY(window.close());
    window.show();
    window.designButton();
    // Adding a widget is what makes the layout count as changed; the earlier close() without a
    // question is the counterpart.
    window.designScene()->addWidgetFromPalette(u"TextLabel"_s);

    ModalDriver driver;
    QString question;
    driver.expect<QMessageBox>([&](QMessageBox *box) {
        question = box->windowTitle();
        box->button(QMessageBox::StandardButton(answer))->click();
    });
    // Only the Save answer leads on to a file dialog. Queued for the other answers, the
    // expectation would stay unused and done() would fail.
    if (answer == QMessageBox::Save)
        driver.expect<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
    // close() returns false when the window refuses, which has to agree with its visibility below.
    QCOMPARE(window.close(), closed);
    QVERIFY(driver.done());
    QCOMPARE(question, u"Save Layout"_s);
    QCOMPARE(window.isVisible(), !closed);
}

void TestMainWindow::failedOpenIsReported()
{
    Polaxis window;
    window.connectTo(u"/dev/nonexistent-port"_s, 0);
    QVERIFY(!window.serial()->isOpen());
    // A port that never opened is not waited for: the button goes back to "Connect", unlike after
    // the loss of a device that had been open.
    QCOMPARE(connectButton(window)->text(), u"Connect"_s);
    QVERIFY(window.statusBar()->currentMessage().startsWith(u"Serial: "_s));
}

void TestMainWindow::typedPortAndRate()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    Polaxis window;
    auto *ports = window.findChild<PortComboBox *>();
    auto *rates = window.findChildren<QComboBox *>().last();
    QVERIFY(ports && rates && rates != ports);
    ports->setCurrentText(pty.devicePath());
    rates->setCurrentText(u"230400"_s);
    connectButton(window)->click();
    QVERIFY(window.serial()->isOpen());
    termios settings{};
    // Asks the terminal itself for its settings, so the test sees the rate that was really applied
    // and not merely the one the window remembers.
    QCOMPARE(::tcgetattr(pty.terminalFd(), &settings), 0);
    // termios speeds are compared through their B constants, which need not equal the plain
    // number.
    QCOMPARE(::cfgetispeed(&settings), speed_t(B230400));
    connectButton(window)->click();
    QVERIFY(!window.serial()->isOpen());
    QCOMPARE(connectButton(window)->text(), u"Connect"_s);
}

void TestMainWindow::portListIsReadWhenOpened()
{
    Polaxis window;
    window.show();
    auto *ports = window.findChild<PortComboBox *>();
    ports->setCurrentText(u"/dev/ttyPLUGGED"_s);
    // Created only now, so that a refresh during construction or showing is not counted; opening
    // the list has to cause exactly one.
    QSignalSpy refreshed(window.serial(), &SerialManager::portsChanged);
    ports->showPopup();
    QCOMPARE(refreshed.size(), 1);
    // Rebuilding the list must not replace what the user typed, even though this port is not among
    // the entries.
    QCOMPARE(ports->currentText(), u"/dev/ttyPLUGGED"_s);
    ports->hidePopup();
}

// Supplies main() with the application object that widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
