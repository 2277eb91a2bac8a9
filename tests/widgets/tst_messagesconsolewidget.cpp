/*
 * Checks the console that lists time-stamped text messages. What it shares with other consoles is
 * checked by ConsoleChecks, which receives a console and, where lines are needed, appendNumbered()
 * as the callback that adds one and returns the text expected for it. The line format and the
 * immediate effect of the editors are tested here directly. Each test function builds its own
 * console, so no lines or settings carry over.
 */
#include "widgets/messagesconsolewidget.h"

#include "consolechecks.h"
#include "pixelprobe.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Takes the base class so that it fits the ConsoleChecks callbacks, but the cast is unchecked:
// pass it a MessagesConsoleWidget only. Times are multiples of 0.25, which a double holds exactly,
// so i = 3 gives "[0.750s] boot step 3 of the long start-up sequence" with no rounding doubt.
QString appendNumbered(ConsoleWidget &console, int i)
{
    const QString text = u"boot step %1 of the long start-up sequence"_s.arg(i);
    static_cast<MessagesConsoleWidget &>(console).appendMessage(i * 0.25, text);
    return u"[%1s] %2"_s.arg(QString::number(i * 0.25, 'f', 3), text);
}
} // namespace

class TestMessagesConsoleWidget : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the font is set before any console is
    // built.
    void initTestCase() { PixelProbe::useFixedFont(); }

    void defaults();
    void lineFormat_data();
    void lineFormat();
    // The rows are added by ConsoleChecks; trimming() fetches no column itself and just hands over
    // the console.
    void trimming_data() { ConsoleChecks::addTrimRows(); }
    void trimming();
    void linesShowUnasked();
    void clearLines();
    void autoScroll_data() { ConsoleChecks::addAutoScrollRows(); }
    void autoScroll();
    void withoutView();
    void loadConfig_data() { ConsoleChecks::addConfigRows(); }
    void loadConfig();
    void configFormActsAtOnce();
    void ignoresValues();
};

void TestMessagesConsoleWidget::defaults()
{
    MessagesConsoleWidget console;
    QCOMPARE(console.typeName(), u"MessagesConsole"_s);
    ConsoleChecks::verifyDefaults(console);
}

void TestMessagesConsoleWidget::lineFormat_data()
{
    QTest::addColumn<double>("tSec");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");

    QTest::newRow("boot complete") << 0.2 << u"boot complete"_s << u"[0.200s] boot complete"_s;
    // Three decimals are rounded, not cut off: 7.0006 becomes 7.001, where cutting would give
    // 7.000.
    QTest::newRow("rounded to milliseconds") << 7.0006 << u"x"_s << u"[7.001s] x"_s;
    // Place markers inside a message must come through untouched; another arg() call on the
    // finished line would replace them.
    QTest::newRow("percent stays") << 1.0 << u"load %2 of %1"_s << u"[1.000s] load %2 of %1"_s;
    QTest::newRow("markup stays text") << 1.0 << u"<i>a</i> &lt;"_s << u"[1.000s] <i>a</i> &lt;"_s;
    // An empty message still makes a line, with the blank after the bracket kept.
    QTest::newRow("empty text") << 2.0 << QString() << u"[2.000s] "_s;
}

void TestMessagesConsoleWidget::lineFormat()
{
    QFETCH(double, tSec);
    QFETCH(QString, text);
    QFETCH(QString, line);

    QCOMPARE(MessagesConsoleWidget::formatLine(tSec, text), line);
    MessagesConsoleWidget console;
    console.appendMessage(tSec, text);
    ConsoleChecks::verifyPlainText(console, line);
}

void TestMessagesConsoleWidget::trimming()
{
    MessagesConsoleWidget console;
    ConsoleChecks::verifyTrimming(console, appendNumbered);
}

void TestMessagesConsoleWidget::linesShowUnasked()
{
    MessagesConsoleWidget console;
    ConsoleChecks::verifyLinesShowUnasked(console, appendNumbered);
}

void TestMessagesConsoleWidget::clearLines()
{
    MessagesConsoleWidget console;
    ConsoleChecks::verifyClear(console, appendNumbered);
}

void TestMessagesConsoleWidget::autoScroll()
{
    MessagesConsoleWidget console;
    ConsoleChecks::verifyAutoScroll(console, appendNumbered);
}

void TestMessagesConsoleWidget::withoutView()
{
    MessagesConsoleWidget console;
    ConsoleChecks::verifyWithoutView(console, appendNumbered);
}

void TestMessagesConsoleWidget::loadConfig()
{
    // Both consoles are new for each row, so nothing loaded for one row reaches the next.
    MessagesConsoleWidget console;
    MessagesConsoleWidget reloaded;
    ConsoleChecks::verifyConfig(console, reloaded);
}

// Every change in the editors is stored at once and survives a cancelled
// dialog; the lines already shown are trimmed at the next message.
void TestMessagesConsoleWidget::configFormActsAtOnce()
{
    MessagesConsoleWidget console;
    // The limit lies above the 80 messages added next, so nothing is trimmed while filling.
    console.loadConfig(QJsonObject{{u"maxLines"_s, 100}});
    QStringList all;
    for (int i = 1; i <= 80; ++i)
        all.append(appendNumbered(console, i));

    auto *dialog = new QWidget;
    const ConsoleChecks::FormEditors editors = ConsoleChecks::buildForm(console, dialog);
    // Stops the test here if an editor was not found, before the pointers are used.
    QVERIFY(editors.maxLines && editors.autoScroll);
    editors.maxLines->setValue(50);
    QCOMPARE(console.maxLines(), 50);
    editors.autoScroll->setChecked(false);
    QVERIFY(!console.autoScroll());
    editors.autoScroll->setChecked(true);
    QVERIFY(console.autoScroll());
    QCOMPARE(console.lineCount(), 80);

    delete dialog; // cancelled
    // With the editors gone this must change nothing; the values stored during editing stay.
    console.applyConfigForm();
    QCOMPARE(console.saveConfig(), (QJsonObject{{u"maxLines"_s, 50}, {u"autoScroll"_s, true}}));
    all.append(appendNumbered(console, 81));
    // The new message brings the list to 81 lines and the limit of 50 drops the first 31, leaving
    // messages 32 to 81.
    QCOMPARE(console.lines(), all.mid(31));
}

void TestMessagesConsoleWidget::ignoresValues()
{
    MessagesConsoleWidget console;
    ConsoleChecks::verifyIgnoresValues(console);
}

QTEST_MAIN(TestMessagesConsoleWidget)
#include "tst_messagesconsolewidget.moc"
