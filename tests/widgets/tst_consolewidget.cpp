// The error and messages consoles share their line list, limit, auto-scroll,
// configuration and form; every table below runs over both types. Where the
// types differ (the line each event gives, when the form's editors take
// effect) the table says so.
#include "widgets/errorconsolewidget.h"
#include "widgets/messagesconsolewidget.h"

#include "common/formrows.h"
#include "pixelprobe.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QJsonObject>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
const QStringList consoleTypes{u"ErrorConsole"_s, u"MessagesConsole"_s};

// One console of a type, fed through that type's own operation.
struct Console
{
    explicit Console(const QString &type)
    {
        if (type == u"ErrorConsole")
            errors = new ErrorConsoleWidget;
        else
            messages = new MessagesConsoleWidget;
        widget.reset(errors ? static_cast<ConsoleWidget *>(errors) : messages);
    }

    // Appends the event numbered i (from 1); returns the line the console
    // must show for it.
    QString append(int i)
    {
        if (errors) {
            const QString id = u"E%1"_s.arg(i);
            errors->appendError(i * 0.5, id, u"Overheat on channel B, shutting down"_s);
            return u"[%1s] %2 : Overheat on channel B, shutting down"_s.arg(
                QString::number(i * 0.5, 'f', 3), id);
        }
        const QString text = u"boot step %1 of the long start-up sequence"_s.arg(i);
        messages->appendMessage(i * 0.25, text);
        return u"[%1s] %2"_s.arg(QString::number(i * 0.25, 'f', 3), text);
    }

    ConsoleWidget *operator->() const { return widget.get(); }

    ErrorConsoleWidget *errors = nullptr;
    MessagesConsoleWidget *messages = nullptr;
    std::unique_ptr<ConsoleWidget> widget;
};

// Rows that need only the type.
void addTypeRows()
{
    QTest::addColumn<QString>("type");
    for (const QString &type : consoleTypes)
        QTest::newRow(qPrintable(type)) << type;
}
} // namespace

class TestConsoleWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { PixelProbe::useFixedFont(); }

    void defaults_data() { addTypeRows(); }
    void defaults();
    void errorLines_data();
    void errorLines();
    void messageLines_data();
    void messageLines();
    void trimming_data();
    void trimming();
    void linesShowUnasked_data() { addTypeRows(); }
    void linesShowUnasked();
    void longLinesAreCut_data() { addTypeRows(); }
    void longLinesAreCut();
    void longLinesReachTheViewInPieces_data() { addTypeRows(); }
    void longLinesReachTheViewInPieces();
    void clearLines_data() { addTypeRows(); }
    void clearLines();
    void autoScroll_data();
    void autoScroll();
    void withoutView_data() { addTypeRows(); }
    void withoutView();
    void loadConfig_data();
    void loadConfig();
    void configForm_data();
    void configForm();
    void ignoresValues_data() { addTypeRows(); }
    void ignoresValues();
};

void TestConsoleWidget::defaults()
{
    QFETCH(QString, type);
    Console console(type);
    QCOMPARE(console->saveConfig(), (QJsonObject{{u"maxLines"_s, 500}, {u"autoScroll"_s, true}}));
    QCOMPARE(console->lineCount(), 0);
    QCOMPARE(console->lines(), QStringList());

    auto *view = console->findChild<QTextEdit *>();
    QVERIFY(view);
    QCOMPARE(console->textView(), view);
    QVERIFY(view->isReadOnly());
    QCOMPARE(view->frameShape(), QFrame::NoFrame);
    QCOMPARE(view->lineWrapMode(), QTextEdit::NoWrap);
}

void TestConsoleWidget::errorLines_data()
{
    QTest::addColumn<double>("tSec");
    QTest::addColumn<QString>("errorId");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");

    QTest::newRow("id and text") << 3.5 << u"E12"_s << u"Overheat"_s
                                 << u"[3.500s] E12 : Overheat"_s;
    QTest::newRow("no text repeats the id")
        << 3.5 << u"E12"_s << QString() << u"[3.500s] E12 : E12"_s;
    QTest::newRow("rounded to milliseconds")
        << 12.3456 << u"E1"_s << u"Low oil"_s << u"[12.346s] E1 : Low oil"_s;
    QTest::newRow("device time in the millions")
        << 1234567.25 << u"E1"_s << u"x"_s << u"[1234567.250s] E1 : x"_s;
    QTest::newRow("zero") << 0.0 << u"E1"_s << u"x"_s << u"[0.000s] E1 : x"_s;
    QTest::newRow("percent in the text stays")
        << 1.0 << u"E1"_s << u"at %1 and %2"_s << u"[1.000s] E1 : at %1 and %2"_s;
    QTest::newRow("percent in the id stays")
        << 1.0 << u"%3"_s << QString() << u"[1.000s] %3 : %3"_s;
    QTest::newRow("markup stays text")
        << 1.0 << u"E1"_s << u"<b>hot</b> &amp;"_s << u"[1.000s] E1 : <b>hot</b> &amp;"_s;
}

// The line is shown as formatted, as plain text even where it looks like
// markup.
void TestConsoleWidget::errorLines()
{
    QFETCH(double, tSec);
    QFETCH(QString, errorId);
    QFETCH(QString, text);
    QFETCH(QString, line);

    QCOMPARE(ErrorConsoleWidget::formatLine(tSec, errorId, text), line);
    ErrorConsoleWidget console;
    console.appendError(tSec, errorId, text);
    QCOMPARE(console.lines(), QStringList{line});
    QCOMPARE(console.textView()->toPlainText(), line);
}

void TestConsoleWidget::messageLines_data()
{
    QTest::addColumn<double>("tSec");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");

    QTest::newRow("boot complete") << 0.2 << u"boot complete"_s << u"[0.200s] boot complete"_s;
    QTest::newRow("rounded to milliseconds") << 7.0006 << u"x"_s << u"[7.001s] x"_s;
    QTest::newRow("percent stays") << 1.0 << u"load %2 of %1"_s << u"[1.000s] load %2 of %1"_s;
    QTest::newRow("markup stays text") << 1.0 << u"<i>a</i> &lt;"_s << u"[1.000s] <i>a</i> &lt;"_s;
    QTest::newRow("empty text") << 2.0 << QString() << u"[2.000s] "_s;
}

void TestConsoleWidget::messageLines()
{
    QFETCH(double, tSec);
    QFETCH(QString, text);
    QFETCH(QString, line);

    QCOMPARE(MessagesConsoleWidget::formatLine(tSec, text), line);
    MessagesConsoleWidget console;
    console.appendMessage(tSec, text);
    QCOMPARE(console.lines(), QStringList{line});
    QCOMPARE(console.textView()->toPlainText(), line);
}

void TestConsoleWidget::trimming_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<int>("appended");
    QTest::addColumn<int>("kept");
    for (const QString &type : consoleTypes) {
        const QByteArray t = type.toUtf8();
        QTest::addRow("%s, below the limit", t.data()) << type << 50 << 49 << 49;
        QTest::addRow("%s, at the limit", t.data()) << type << 50 << 50 << 50;
        QTest::addRow("%s, one over drops the first", t.data()) << type << 50 << 51 << 50;
        QTest::addRow("%s, far over", t.data()) << type << 50 << 1234 << 50;
        QTest::addRow("%s, limit zero keeps the newest", t.data()) << type << 0 << 5 << 1;
        QTest::addRow("%s, negative limit keeps the newest", t.data()) << type << -3 << 5 << 1;
    }
}

// The newest lines survive in order, whether they reach the view one by one
// or many at a time.
void TestConsoleWidget::trimming()
{
    QFETCH(QString, type);
    QFETCH(int, maxLines);
    QFETCH(int, appended);
    QFETCH(int, kept);

    Console console(type);
    console->loadConfig(QJsonObject{{u"maxLines"_s, maxLines}});
    QStringList all;
    for (int i = 1; i <= appended; ++i) {
        all.append(console.append(i));
        if (i % 7 == 0)
            console->flushLines();
    }
    QCOMPARE(console->lineCount(), kept);
    QCOMPARE(console->lines(), all.mid(appended - kept));
}

// Lines reach the view by themselves, without anyone asking the console.
void TestConsoleWidget::linesShowUnasked()
{
    QFETCH(QString, type);
    Console console(type);
    auto *view = console->findChild<QTextEdit *>();
    QVERIFY(view);
    const QString first = console.append(1);
    const QString second = console.append(2);
    QTRY_COMPARE(view->toPlainText(), first + u'\n' + second);
}

// A device line of up to the framer's megabyte is shown cut to a readable
// length, so that a stream of them cannot freeze the window.
void TestConsoleWidget::longLinesAreCut()
{
    QFETCH(QString, type);
    Console console(type);
    const QString huge = QString(900 * 1024, u'x');
    for (int i = 0; i < 200; ++i) {
        if (console.errors)
            console.errors->appendError(i, huge, huge);
        else
            console.messages->appendMessage(i, huge);
    }
    // A character outside the basic plane straddling the cut is not split.
    const QString emoji = u"\U0001F600"_s;
    const QString straddling = QString(ConsoleWidget::maxLineLength - 1, u'y') + emoji;
    if (console.errors)
        console.errors->appendError(1, u"E"_s, straddling + u"tail"_s);
    else
        console.messages->appendMessage(1, straddling.sliced(9) + u"tail"_s); // "[1.000s] "
    const QStringList lines = console->lines();
    QCOMPARE(lines.size(), 201);
    for (const QString &line : lines) {
        QVERIFY(line.size() <= ConsoleWidget::maxLineLength + 1);
        QVERIFY(line.endsWith(u'\u2026'));
    }
    QVERIFY(lines.first().startsWith(u"[0.000s] "_s));
    QVERIFY(!lines.last().contains(emoji));
    QVERIFY(!lines.last().at(lines.last().size() - 2).isHighSurrogate());
}

// A full queue of long lines reaches the view over several flushes, none
// laying out more than its share of characters, so the window keeps
// answering; in the end every line is there in order.
void TestConsoleWidget::longLinesReachTheViewInPieces()
{
    QFETCH(QString, type);
    Console console(type);
    auto *view = console->findChild<QTextEdit *>();
    const QString longText = QString(3 * 1024 * 1024, u'z');
    for (int i = 1; i <= 300; ++i) {
        if (console.errors)
            console.errors->appendError(i, u"E%1"_s.arg(i), longText);
        else
            console.messages->appendMessage(i, longText);
    }
    const int perFlush = int(ConsoleWidget::flushCharacters / ConsoleWidget::maxLineLength) + 1;
    // Lines in the view, without flushing.
    const auto inView = [view] {
        return view->document()->isEmpty() ? 0 : view->document()->blockCount();
    };
    // The growth of the view at each change, as the flushes make them.
    QList<int> steps;
    int shown = 0;
    connect(view->document(), &QTextDocument::contentsChanged, this, [&] {
        if (inView() > shown)
            steps.append(inView() - shown);
        shown = inView();
    });
    QTRY_COMPARE_WITH_TIMEOUT(inView(), 300, 30000);
    QVERIFY(steps.size() > 1);
    QVERIFY2(*std::max_element(steps.cbegin(), steps.cend()) <= perFlush,
             qPrintable(u"%1 lines at once"_s.arg(*std::max_element(steps.cbegin(), steps.cend()))));
    const QStringList lines = console->lines();
    QCOMPARE(lines.size(), 300);
    QVERIFY(lines.first().startsWith(u"[1.000s] "_s));
    QVERIFY(lines.last().startsWith(u"[300.000s] "_s));
}

void TestConsoleWidget::clearLines()
{
    QFETCH(QString, type);
    Console console(type);
    console.append(1);
    console.append(2);
    QCOMPARE(console->lineCount(), 2);
    console->clearLines();
    QCOMPARE(console->lineCount(), 0);
    // Queued lines go as well.
    console.append(3);
    console->clearLines();
    QCOMPARE(console->lines(), QStringList());
    // The next line is the first, with no empty line before it.
    const QString fourth = console.append(4);
    QCOMPARE(console->lines(), QStringList{fourth});
    QCOMPARE(console->textView()->toPlainText(), fourth);
}

void TestConsoleWidget::autoScroll_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("autoScroll");
    for (const QString &type : consoleTypes) {
        const QByteArray t = type.toUtf8();
        QTest::addRow("%s, on", t.data()) << type << true;
        QTest::addRow("%s, off", t.data()) << type << false;
    }
}

// With auto-scroll on the newest line is in view; off, the view stays where
// it was.
void TestConsoleWidget::autoScroll()
{
    QFETCH(QString, type);
    QFETCH(bool, autoScroll);
    Console console(type);
    console->loadConfig(QJsonObject{{u"autoScroll"_s, autoScroll}});
    console->resize(300, 120);
    console->show();
    for (int i = 1; i <= 200; ++i)
        console.append(i);
    console->flushLines();
    QTextEdit *view = console->textView();
    QScrollBar *bar = view->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    QTextCursor newest(view->document());
    newest.movePosition(QTextCursor::End);
    newest.movePosition(QTextCursor::StartOfBlock);
    const bool newestInView = view->viewport()->rect().contains(view->cursorRect(newest));
    QCOMPARE(newestInView, autoScroll);
    QCOMPARE(bar->value() > bar->maximum() / 2, autoScroll);
    // Lines wider than the view stay scrolled to their start, where the
    // time is.
    QVERIFY(view->horizontalScrollBar()->maximum() > 0);
    QCOMPARE(view->horizontalScrollBar()->value(), 0);
    if (!autoScroll)
        QCOMPARE(bar->value(), 0);
}

// Appending and clearing do nothing once the text view is gone.
void TestConsoleWidget::withoutView()
{
    QFETCH(QString, type);
    Console console(type);
    delete console->textView();
    QCOMPARE(console->textView(), nullptr);
    console.append(1);
    console->clearLines();
    console->flushLines();
    QCOMPARE(console->lineCount(), 0);
    QCOMPARE(console->lines(), QStringList());
}

void TestConsoleWidget::loadConfig_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonObject>("config");
    QTest::addColumn<QJsonObject>("saved");

    const QJsonObject start{{u"maxLines"_s, 800}, {u"autoScroll"_s, false}};
    auto with = [&start](const QString &key, const QJsonValue &value) {
        QJsonObject object = start;
        object.insert(key, value);
        return object;
    };
    for (const QString &type : consoleTypes) {
        const QByteArray t = type.toUtf8();
        const auto row = [&](const char *name) { return &QTest::addRow("%s, %s", t.data(), name); };
        *row("empty object keeps everything") << type << QJsonObject() << start;
        *row("both keys") << type << QJsonObject{{u"maxLines"_s, 50}, {u"autoScroll"_s, true}}
                          << QJsonObject{{u"maxLines"_s, 50}, {u"autoScroll"_s, true}};
        *row("only auto-scroll") << type << QJsonObject{{u"autoScroll"_s, true}}
                                 << with(u"autoScroll"_s, true);
        *row("max lines beyond the editor")
            << type << QJsonObject{{u"maxLines"_s, 250000}} << with(u"maxLines"_s, 250000);
        *row("max lines below the editor")
            << type << QJsonObject{{u"maxLines"_s, 10}} << with(u"maxLines"_s, 10);
        *row("max lines zero keeps one")
            << type << QJsonObject{{u"maxLines"_s, 0}} << with(u"maxLines"_s, 1);
        *row("max lines fractional") << type << QJsonObject{{u"maxLines"_s, 60.5}} << start;
        *row("max lines as string") << type << QJsonObject{{u"maxLines"_s, u"60"_s}} << start;
        *row("max lines beyond int") << type << QJsonObject{{u"maxLines"_s, 1e12}} << start;
        *row("auto-scroll as number") << type << QJsonObject{{u"autoScroll"_s, 1}} << start;
        *row("auto-scroll as string") << type << QJsonObject{{u"autoScroll"_s, u"true"_s}} << start;
        *row("unknown key ignored") << type << QJsonObject{{u"lines"_s, 3}} << start;
    }
}

void TestConsoleWidget::loadConfig()
{
    QFETCH(QString, type);
    QFETCH(QJsonObject, config);
    QFETCH(QJsonObject, saved);

    Console console(type);
    console->loadConfig(QJsonObject{{u"maxLines"_s, 800}, {u"autoScroll"_s, false}});
    console->loadConfig(config);
    QCOMPARE(console->saveConfig(), saved);
    QCOMPARE(console->maxLines(), saved.value(u"maxLines"_s).toInt());
    QCOMPARE(console->autoScroll(), saved.value(u"autoScroll"_s).toBool());

    Console reloaded(type);
    reloaded->loadConfig(saved);
    QCOMPARE(reloaded->saveConfig(), saved);
}

void TestConsoleWidget::configForm_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("actsAtOnce");
    QTest::addColumn<bool>("accepted");
    // The error console takes the editors' values when the dialog is
    // accepted; the messages console stores every change at once, so a
    // cancelled dialog keeps them.
    for (const QString &type : consoleTypes) {
        const QByteArray t = type.toUtf8();
        const bool atOnce = type == u"MessagesConsole";
        QTest::addRow("%s, accepted", t.data()) << type << atOnce << true;
        QTest::addRow("%s, cancelled", t.data()) << type << atOnce << false;
    }
}

// The form shows the settings; a lowered limit trims the lines already shown
// at the next event, not at once.
void TestConsoleWidget::configForm()
{
    QFETCH(QString, type);
    QFETCH(bool, actsAtOnce);
    QFETCH(bool, accepted);

    Console console(type);
    console->loadConfig(QJsonObject{{u"maxLines"_s, 100}, {u"autoScroll"_s, true}});
    QStringList all;
    for (int i = 1; i <= 80; ++i)
        all.append(console.append(i));

    auto *dialog = new QWidget;
    auto *form = new QFormLayout(dialog);
    console->buildConfigForm(form, dialog);
    auto *maxLines = FormRows::field<QSpinBox>(form, u"Max lines:"_s);
    QCheckBox *autoScroll = FormRows::checkBox(form, u"Auto-scroll"_s);
    QVERIFY(maxLines && autoScroll);
    QCOMPARE(maxLines->parent(), dialog);
    QCOMPARE(autoScroll->parent(), dialog);
    QCOMPARE(maxLines->value(), 100);
    QVERIFY(autoScroll->isChecked());

    maxLines->setValue(50);
    autoScroll->setChecked(false);
    QCOMPARE(console->maxLines(), actsAtOnce ? 50 : 100);
    QCOMPARE(console->autoScroll(), !actsAtOnce);
    QCOMPARE(console->lineCount(), 80);

    // A cancelled dialog dies with its editors, which are then not read back.
    if (!accepted)
        delete dialog;
    console->applyConfigForm();
    const bool changed = accepted || actsAtOnce;
    QCOMPARE(console->saveConfig(),
             (QJsonObject{{u"maxLines"_s, changed ? 50 : 100}, {u"autoScroll"_s, !changed}}));
    QCOMPARE(console->lineCount(), 80);
    all.append(console.append(81));
    QCOMPARE(console->lines(), all.mid(changed ? 31 : 0));
    if (accepted)
        delete dialog;
}

// Signal values never reach a console's lines.
void TestConsoleWidget::ignoresValues()
{
    QFETCH(QString, type);
    Console console(type);
    console->setSignalNames({u"rpm"_s});
    console->setValueForSignalAt(u"rpm"_s, 42.0, 1.5);
    console->setValue(7.0);
    QCOMPARE(console->lineCount(), 0);
}

QTEST_MAIN(TestConsoleWidget)
#include "tst_consolewidget.moc"
