/*
 * Checks the console that lists errors with their time, id and text. Behaviour tested through the
 * ConsoleChecks helpers gets a console and, where lines are needed, appendNumbered(), which adds
 * an error and returns the line it should produce. What is spelled out here is the line format,
 * the moment a lowered line limit takes effect, and how the form's editors reach the settings.
 */
#include "widgets/errorconsolewidget.h"

#include "consolechecks.h"
#include "pixelprobe.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Adds error number i and returns the line expected for it: i = 3 gives "[1.500s] E3 : Overheat on
// channel B, shutting down". The cast is not checked at run time, so the console passed in must be
// an ErrorConsoleWidget.
QString appendNumbered(ConsoleWidget &console, int i)
{
    const QString id = u"E%1"_s.arg(i);
    static_cast<ErrorConsoleWidget &>(console).appendError(
        i * 0.5, id, u"Overheat on channel B, shutting down"_s);
    return u"[%1s] %2 : Overheat on channel B, shutting down"_s.arg(
        QString::number(i * 0.5, 'f', 3), id);
}
} // namespace

class TestErrorConsoleWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PixelProbe::useFixedFont(); }

    void defaults();
    void lineFormat_data();
    void lineFormat();
    // Qt Test runs a slot named with _data ahead of its test and calls the test once per row, so
    // both names must change together.
    void trimming_data() { ConsoleChecks::addTrimRows(); }
    void trimming();
    void linesShowUnasked();
    void loweredLimitWaitsForTheNextError();
    void clearLines();
    void autoScroll_data() { ConsoleChecks::addAutoScrollRows(); }
    void autoScroll();
    void withoutView();
    void loadConfig_data() { ConsoleChecks::addConfigRows(); }
    void loadConfig();
    void configForm();
    void ignoresValues();
};

void TestErrorConsoleWidget::defaults()
{
    ErrorConsoleWidget console;
    QCOMPARE(console.typeName(), u"ErrorConsole"_s);
    ConsoleChecks::verifyDefaults(console);
}

void TestErrorConsoleWidget::lineFormat_data()
{
    QTest::addColumn<double>("tSec");
    QTest::addColumn<QString>("errorId");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");

    QTest::newRow("id and text") << 3.5 << u"E12"_s << u"Overheat"_s
                                 << u"[3.500s] E12 : Overheat"_s;
    QTest::newRow("no text repeats the id")
        << 3.5 << u"E12"_s << QString() << u"[3.500s] E12 : E12"_s;
    // 12.3456 has four decimals and is rounded, not cut, to 12.346.
    QTest::newRow("rounded to milliseconds")
        << 12.3456 << u"E1"_s << u"Low oil"_s << u"[12.346s] E1 : Low oil"_s;
    // Needs fixed notation: with six significant digits the time would turn into 1.23457e+06.
    QTest::newRow("device time in the millions")
        << 1234567.25 << u"E1"_s << u"x"_s << u"[1234567.250s] E1 : x"_s;
    QTest::newRow("zero") << 0.0 << u"E1"_s << u"x"_s << u"[0.000s] E1 : x"_s;
    // Filling in the parts one after another would take the %1 inside the error's text for a place
    // marker and replace it.
    QTest::newRow("percent in the text stays")
        << 1.0 << u"E1"_s << u"at %1 and %2"_s << u"[1.000s] E1 : at %1 and %2"_s;
    // The id stands in for the missing text, so its percent sign has to survive in both places.
    QTest::newRow("percent in the id stays")
        << 1.0 << u"%3"_s << QString() << u"[1.000s] %3 : %3"_s;
    QTest::newRow("markup stays text")
        << 1.0 << u"E1"_s << u"<b>hot</b> &amp;"_s << u"[1.000s] E1 : <b>hot</b> &amp;"_s;
}

void TestErrorConsoleWidget::lineFormat()
{
    QFETCH(double, tSec);
    QFETCH(QString, errorId);
    QFETCH(QString, text);
    QFETCH(QString, line);

    // The line is checked twice: as the static function builds it, and as the console shows it
    // after appendError().
    QCOMPARE(ErrorConsoleWidget::formatLine(tSec, errorId, text), line);
    ErrorConsoleWidget console;
    console.appendError(tSec, errorId, text);
    ConsoleChecks::verifyPlainText(console, line);
}

void TestErrorConsoleWidget::trimming()
{
    ErrorConsoleWidget console;
    ConsoleChecks::verifyTrimming(console, appendNumbered);
}

void TestErrorConsoleWidget::linesShowUnasked()
{
    ErrorConsoleWidget console;
    ConsoleChecks::verifyLinesShowUnasked(console, appendNumbered);
}

void TestErrorConsoleWidget::loweredLimitWaitsForTheNextError()
{
    ErrorConsoleWidget console;
    // The limit is above the 80 lines added next, so none is trimmed before the limit is lowered.
    console.loadConfig(QJsonObject{{u"maxLines"_s, 100}});
    QStringList all;
    for (int i = 1; i <= 80; ++i)
        all.append(appendNumbered(console, i));
    QCOMPARE(console.lineCount(), 80);

    QWidget dialog;
    const ConsoleChecks::FormEditors editors = ConsoleChecks::buildForm(console, &dialog);
    QVERIFY(editors.maxLines);
    editors.maxLines->setValue(50);
    console.applyConfigForm();
    QCOMPARE(console.maxLines(), 50);
    // Applying the form changes the limit alone; the 30 lines above it stay until another error
    // arrives.
    QCOMPARE(console.lineCount(), 80);

    all.append(appendNumbered(console, 81));
    // The 81st line triggers the trimming: 81 - 50 = 31 of the oldest go, so the console holds E32
    // to E81.
    QCOMPARE(console.lines(), all.mid(31));
}

void TestErrorConsoleWidget::clearLines()
{
    ErrorConsoleWidget console;
    ConsoleChecks::verifyClear(console, appendNumbered);
}

void TestErrorConsoleWidget::autoScroll()
{
    ErrorConsoleWidget console;
    ConsoleChecks::verifyAutoScroll(console, appendNumbered);
}

void TestErrorConsoleWidget::withoutView()
{
    ErrorConsoleWidget console;
    ConsoleChecks::verifyWithoutView(console, appendNumbered);
}

void TestErrorConsoleWidget::loadConfig()
{
    ErrorConsoleWidget console;
    ErrorConsoleWidget reloaded;
    ConsoleChecks::verifyConfig(console, reloaded);
}

// The editors change nothing until the dialog is accepted.
void TestErrorConsoleWidget::configForm()
{
    ErrorConsoleWidget console;
    console.loadConfig(QJsonObject{{u"maxLines"_s, 120}, {u"autoScroll"_s, true}});
    // Created on the heap so that it can be deleted partway through the test, taking its editors
    // with it.
    auto *dialog = new QWidget;
    const ConsoleChecks::FormEditors editors = ConsoleChecks::buildForm(console, dialog);
    QVERIFY(editors.maxLines && editors.autoScroll);

    editors.maxLines->setValue(2000);
    editors.autoScroll->setChecked(false);
    QCOMPARE(console.saveConfig(), (QJsonObject{{u"maxLines"_s, 120}, {u"autoScroll"_s, true}}));
    console.applyConfigForm();
    QCOMPARE(console.saveConfig(), (QJsonObject{{u"maxLines"_s, 2000}, {u"autoScroll"_s, false}}));

    // Editors that died with their dialog are not read back.
    console.loadConfig(QJsonObject{{u"maxLines"_s, 300}});
    delete dialog;
    console.applyConfigForm();
    // 300 is still there, so the old editor's 2000 was not applied again. Auto-scroll is false
    // from the earlier apply, since the last config named only maxLines and a missing key keeps
    // its setting.
    QCOMPARE(console.saveConfig(), (QJsonObject{{u"maxLines"_s, 300}, {u"autoScroll"_s, false}}));
}

void TestErrorConsoleWidget::ignoresValues()
{
    ErrorConsoleWidget console;
    ConsoleChecks::verifyIgnoresValues(console);
}

QTEST_MAIN(TestErrorConsoleWidget)
#include "tst_errorconsolewidget.moc"
