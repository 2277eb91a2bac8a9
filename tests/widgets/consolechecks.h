#pragma once

// Checks both consoles share: the text view, the line limit, auto-scroll,
// the config object and the two editors of the configuration form.

#include "widgets/consolewidget.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>

#include <functional>

namespace ConsoleChecks {

using namespace Qt::StringLiterals;

// Appends the line numbered i (from 1) through the console's own operation;
// the returned text is the line the console must show for it.
using Append = std::function<QString(ConsoleWidget &, int)>;

inline void verifyDefaults(ConsoleWidget &console)
{
    QVERIFY(console.usesSignals());
    QVERIFY(!console.supportsMultipleSignals());
    QCOMPARE(console.minimumSize(), QSize(200, 100));
    QCOMPARE(console.saveConfig(), (QJsonObject{{u"maxLines"_s, 500}, {u"autoScroll"_s, true}}));
    QCOMPARE(console.lineCount(), 0);
    QCOMPARE(console.lines(), QStringList());

    auto *view = console.findChild<QTextEdit *>();
    QVERIFY(view);
    QCOMPARE(console.textView(), view);
    QVERIFY(view->isReadOnly());
    QCOMPARE(view->frameShape(), QFrame::NoFrame);
    QCOMPARE(view->lineWrapMode(), QTextEdit::NoWrap);
    QVERIFY(console.layout());
    QCOMPARE(console.layout()->contentsMargins(), QMargins(4, 4, 4, 4));
}

inline void addTrimRows()
{
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<int>("appended");
    QTest::addColumn<int>("kept");

    QTest::newRow("below the limit") << 50 << 49 << 49;
    QTest::newRow("at the limit") << 50 << 50 << 50;
    QTest::newRow("one over drops the first") << 50 << 51 << 50;
    QTest::newRow("far over") << 50 << 1234 << 50;
    QTest::newRow("limit zero keeps the newest") << 0 << 5 << 1;
    QTest::newRow("negative limit keeps the newest") << -3 << 5 << 1;
}

// The newest lines survive in order, whether they reach the view one by one
// or many at a time.
inline void verifyTrimming(ConsoleWidget &console, const Append &append)
{
    QFETCH(int, maxLines);
    QFETCH(int, appended);
    QFETCH(int, kept);

    console.loadConfig(QJsonObject{{u"maxLines"_s, maxLines}});
    QStringList all;
    for (int i = 1; i <= appended; ++i) {
        all.append(append(console, i));
        if (i % 7 == 0)
            console.flushLines();
    }
    QCOMPARE(console.lineCount(), kept);
    QCOMPARE(console.lines(), all.mid(appended - kept));
}

// Lines reach the view by themselves, without anyone asking the console.
inline void verifyLinesShowUnasked(ConsoleWidget &console, const Append &append)
{
    auto *view = console.findChild<QTextEdit *>();
    QVERIFY(view);
    const QString first = append(console, 1);
    const QString second = append(console, 2);
    QTRY_COMPARE(view->toPlainText(), first + u'\n' + second);
}

inline void verifyClear(ConsoleWidget &console, const Append &append)
{
    append(console, 1);
    append(console, 2);
    QCOMPARE(console.lineCount(), 2);
    console.clearLines();
    QCOMPARE(console.lineCount(), 0);
    // Queued lines go as well.
    append(console, 3);
    console.clearLines();
    QCOMPARE(console.lines(), QStringList());
    // The next line is the first, with no empty line before it.
    const QString fourth = append(console, 4);
    QCOMPARE(console.lines(), QStringList{fourth});
    QCOMPARE(console.textView()->toPlainText(), fourth);
}

inline void addAutoScrollRows()
{
    QTest::addColumn<bool>("autoScroll");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
}

// With auto-scroll on the newest line is in view; off, the view stays where
// it was.
inline void verifyAutoScroll(ConsoleWidget &console, const Append &append)
{
    QFETCH(bool, autoScroll);
    console.loadConfig(QJsonObject{{u"autoScroll"_s, autoScroll}});
    console.resize(300, 120);
    console.show();
    for (int i = 1; i <= 200; ++i)
        append(console, i);
    console.flushLines();
    QScrollBar *bar = console.textView()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    QTextEdit *view = console.textView();
    QTextCursor newest(view->document());
    newest.movePosition(QTextCursor::End);
    newest.movePosition(QTextCursor::StartOfBlock);
    const bool newestInView = view->viewport()->rect().contains(view->cursorRect(newest));
    QCOMPARE(newestInView, autoScroll);
    QCOMPARE(bar->value() > bar->maximum() / 2, autoScroll);
    // Lines wider than the view stay scrolled to their start, where the
    // time is.
    QVERIFY(console.textView()->horizontalScrollBar()->maximum() > 0);
    QCOMPARE(console.textView()->horizontalScrollBar()->value(), 0);
    if (!autoScroll)
        QCOMPARE(bar->value(), 0);
}

// A line that looks like markup is shown as written.
inline void verifyPlainText(ConsoleWidget &console, const QString &line)
{
    QCOMPARE(console.lines(), QStringList{line});
    QCOMPARE(console.textView()->toPlainText(), line);
}

// Appending and clearing do nothing once the text view is gone.
inline void verifyWithoutView(ConsoleWidget &console, const Append &append)
{
    delete console.textView();
    QCOMPARE(console.textView(), nullptr);
    append(console, 1);
    console.clearLines();
    console.flushLines();
    QCOMPARE(console.lineCount(), 0);
    QCOMPARE(console.lines(), QStringList());
}

// Signal values never reach a console's lines.
inline void verifyIgnoresValues(ConsoleWidget &console)
{
    console.setSignalNames({u"rpm"_s});
    console.setValueForSignalAt(u"rpm"_s, 42.0, 1.5);
    console.setValue(7.0);
    QCOMPARE(console.lineCount(), 0);
}

inline void addConfigRows()
{
    QTest::addColumn<QJsonObject>("config");
    QTest::addColumn<QJsonObject>("saved");

    const QJsonObject start{{u"maxLines"_s, 800}, {u"autoScroll"_s, false}};
    auto with = [&start](const QString &key, const QJsonValue &value) {
        QJsonObject object = start;
        object.insert(key, value);
        return object;
    };

    QTest::newRow("empty object keeps everything") << QJsonObject() << start;
    QTest::newRow("both keys") << QJsonObject{{u"maxLines"_s, 50}, {u"autoScroll"_s, true}}
                               << QJsonObject{{u"maxLines"_s, 50}, {u"autoScroll"_s, true}};
    QTest::newRow("only auto-scroll")
        << QJsonObject{{u"autoScroll"_s, true}} << with(u"autoScroll"_s, true);
    QTest::newRow("max lines beyond the editor")
        << QJsonObject{{u"maxLines"_s, 250000}} << with(u"maxLines"_s, 250000);
    QTest::newRow("max lines below the editor")
        << QJsonObject{{u"maxLines"_s, 10}} << with(u"maxLines"_s, 10);
    QTest::newRow("max lines zero keeps one")
        << QJsonObject{{u"maxLines"_s, 0}} << with(u"maxLines"_s, 1);
    QTest::newRow("max lines fractional") << QJsonObject{{u"maxLines"_s, 60.5}} << start;
    QTest::newRow("max lines as string") << QJsonObject{{u"maxLines"_s, u"60"_s}} << start;
    QTest::newRow("max lines beyond int") << QJsonObject{{u"maxLines"_s, 1e12}} << start;
    QTest::newRow("auto-scroll as number") << QJsonObject{{u"autoScroll"_s, 1}} << start;
    QTest::newRow("auto-scroll as string") << QJsonObject{{u"autoScroll"_s, u"true"_s}} << start;
    QTest::newRow("unknown key ignored") << QJsonObject{{u"lines"_s, 3}} << start;
}

inline void verifyConfig(ConsoleWidget &console, ConsoleWidget &reloaded)
{
    QFETCH(QJsonObject, config);
    QFETCH(QJsonObject, saved);

    console.loadConfig(QJsonObject{{u"maxLines"_s, 800}, {u"autoScroll"_s, false}});
    console.loadConfig(config);
    QCOMPARE(console.saveConfig(), saved);
    QCOMPARE(console.maxLines(), saved.value(u"maxLines"_s).toInt());
    QCOMPARE(console.autoScroll(), saved.value(u"autoScroll"_s).toBool());

    reloaded.loadConfig(saved);
    QCOMPARE(reloaded.saveConfig(), saved);
}

struct FormEditors
{
    QSpinBox *maxLines = nullptr;
    QCheckBox *autoScroll = nullptr;
};

// Builds the console's rows into a form on dialog and checks their labels,
// ranges and values.
inline FormEditors buildForm(ConsoleWidget &console, QWidget *dialog)
{
    auto *form = new QFormLayout(dialog);
    console.buildConfigForm(form, dialog);
    FormEditors editors;
    if (form->rowCount() != 2) {
        QTest::qFail("two rows expected", __FILE__, __LINE__);
        return editors;
    }
    auto rowLabel = [form](int row) {
        QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole);
        auto *text = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
        return text ? text->text() : QString();
    };
    auto field = [form](int row) { return form->itemAt(row, QFormLayout::FieldRole)->widget(); };
    editors.maxLines = qobject_cast<QSpinBox *>(field(0));
    editors.autoScroll = qobject_cast<QCheckBox *>(field(1));
    if (!editors.maxLines || !editors.autoScroll || rowLabel(0) != u"Max lines:"
        || !rowLabel(1).isEmpty() || editors.autoScroll->text() != u"Auto-scroll"
        || editors.maxLines->parent() != dialog || editors.autoScroll->parent() != dialog
        || editors.maxLines->minimum() != 50 || editors.maxLines->maximum() != 100000
        || editors.maxLines->value() != std::clamp(console.maxLines(), 50, 100000)
        || editors.autoScroll->isChecked() != console.autoScroll()) {
        QTest::qFail("unexpected configuration rows", __FILE__, __LINE__);
        return FormEditors();
    }
    return editors;
}

} // namespace ConsoleChecks
