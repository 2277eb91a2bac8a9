/*
 * Tests the built-in reference pages in two ways: as windows opened from the help box and linked
 * to each other, and as text that has to agree with the code. For the second, the Markdown is read
 * from the viewer's resources, its example and its table of problems are cut out with regular
 * expressions, and the pieces are fed to the real definitions parser. A change to the parser's
 * messages or to the layout of the page can therefore fail here.
 */
#include "app/helpbox.h"
#include "app/polaxis.h"
#include "app/referenceviewer.h"
#include "common/modaldriver.h"
#include "signals/definitionlineproblem.h"
#include "signals/signaldefinitions.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

using namespace Qt::StringLiterals;

namespace {

// Gives an empty string if the resource cannot be opened; the callers then fail because they find
// no example or too few rows.
QString reference(ReferenceViewer::Reference which)
{
    QFile file(ReferenceViewer::resourcePath(which));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The fenced code blocks of a Markdown text.
QStringList codeBlocks(const QString &markdown)
{
    // The lazy match stops at the nearest closing fence; a greedy one would join all blocks into
    // one. The language tag stays outside the capture.
    static const QRegularExpression fence(u"```[a-z]*\\n(.*?)```"_s,
                                          QRegularExpression::DotMatchesEverythingOption);
    QStringList blocks;
    for (const QRegularExpressionMatch &m : fence.globalMatch(markdown))
        blocks << m.captured(1);
    return blocks;
}

// The help box does not hand out the viewer it opens, so it is looked up among the top-level
// windows. Hidden ones are passed over, as a closed viewer may still exist.
ReferenceViewer *shownViewer()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *viewer = qobject_cast<ReferenceViewer *>(w); viewer && viewer->isVisible())
            return viewer;
    }
    return nullptr;
}

} // namespace

class TestReferenceViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void helpOpensEachReference_data();
    void helpOpensEachReference();
    void linksLeadToTheOtherReference();
    void definitionsExampleParsesClean();
    void problemTableMatchesTheParser();
};

void TestReferenceViewer::helpOpensEachReference_data()
{
    // Serves twice: as the text of the help button to click and as the title of the window it
    // opens.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("sample"); // text the rendered page must show
    QTest::newRow("definitions") << u"Definitions File Reference"_s
                                 << u"DASHBOARD_SIGNAL(name, \"label\", mapping)"_s;
    QTest::newRow("line protocol") << u"Line Protocol Reference"_s << u"ST_group=state"_s;
}

void TestReferenceViewer::helpOpensEachReference()
{
    QFETCH(QString, title);
    QFETCH(QString, sample);
    Polaxis window;
    window.show();
    window.showHelp();
    auto *help = window.findChild<HelpBox *>();
    QVERIFY(help);
    for (QPushButton *button : help->findChildren<QPushButton *>()) {
        if (button->text() == title)
            QTest::mouseClick(button, Qt::LeftButton);
    }
    ReferenceViewer *viewer = nullptr;
    // The assignment is deliberate: the macro repeats it until a viewer is visible, and the
    // pointer is then used below. If no button matched the title, this times out.
    QTRY_VERIFY((viewer = shownViewer()));
    // It stays open beside the dashboard.
    QVERIFY(!viewer->isModal());
    QCOMPARE(viewer->windowTitle(), title);
    QVERIFY2(viewer->browser()->toPlainText().contains(sample),
             qPrintable(viewer->browser()->toPlainText().left(300)));
    viewer->close();
    // The viewer has to be gone before the next row, which would otherwise find this one.
    QTRY_VERIFY(!shownViewer());
}

void TestReferenceViewer::linksLeadToTheOtherReference()
{
    ReferenceViewer viewer(ReferenceViewer::Reference::Definitions);
    viewer.show();
    // Emitting the browser's signal takes the place of a mouse click on a link with that relative
    // address.
    emit viewer.browser()->anchorClicked(QUrl(u"line-protocol.md"_s));
    QCOMPARE(viewer.windowTitle(), u"Line Protocol Reference"_s);
    QVERIFY(viewer.browser()->toPlainText().contains(u"The time stamp rule"_s));
    emit viewer.browser()->anchorClicked(QUrl(u"definitions.md"_s));
    QCOMPARE(viewer.windowTitle(), u"Definitions File Reference"_s);
}

// The complete example a reader copies declares what it says, skipping
// nothing but its directive.
void TestReferenceViewer::definitionsExampleParsesClean()
{
    const QString text = reference(ReferenceViewer::Reference::Definitions);
    QString example;
    for (const QString &block : codeBlocks(text)) {
        if (block.contains(u"DASHBOARD_SIGNAL(temperature"))
            example = block;
    }
    QVERIFY(!example.isEmpty());
    QTemporaryDir dir;
    const QString path = dir.filePath(u"dashboard_signals.def"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(example.toUtf8());
    // Flushes the text to disk before the parser opens the same path.
    file.close();
    SignalDefinitions defs(path);
    QVERIFY(defs.parse());
    QCOMPARE(defs.signalList().size(), 3);
    // The example's mappings scale raw values: 235 tenths give 23.5, and 12000 thousandths give
    // 12.0.
    QCOMPARE(defs.toPhysical(u"temperature"_s, 235), 23.5);
    QCOMPARE(defs.toPhysical(u"vbat"_s, 12000), 12.0);
    QCOMPARE(defs.stateList().size(), 2);
    QCOMPARE(defs.errorList().size(), 1);
    QVERIFY(defs.problemLines().isEmpty());
}

// Each row of the reference's table of skipped lines gives its reason.
void TestReferenceViewer::problemTableMatchesTheParser()
{
    const QString text = reference(ReferenceViewer::Reference::Definitions);
    // Captures the plain first cell and the code in backticks of the second. From a row like "|
    // missing comma | `X(a b)` |" it takes "missing comma" and "X(a b)".
    static const QRegularExpression row(u"^\\| ([^|`]+?) \\| `([^`]+)`[^|]*\\|$"_s,
                                        QRegularExpression::MultilineOption);
    int rows = 0;
    for (const QRegularExpressionMatch &m : row.globalMatch(text)) {
        // Dots that stand for a varying part are dropped, so "not a number: ..." becomes "not a
        // number:" and can match as a prefix.
        const QString reason = m.captured(1).remove(u"..."_s).trimmed();
        const QString line = m.captured(2);
        // Passes over heading rows and rows that describe something other than a skipped line.
        if (line.startsWith(u"name") || reason == u"reason")
            continue;
        QString said = definitionLineProblem(line);
        // "unknown macro NAME" stands for the name on the line.
        QVERIFY2(said.startsWith(reason.section(u" NAME"_s, 0, 0)),
                 qPrintable(line + u" -> "_s + said + u", documented: "_s + reason));
        ++rows;
    }
    // Without a minimum, a table the expression no longer matches would pass with nothing
    // compared.
    QVERIFY2(rows >= 12, qPrintable(QString::number(rows)));
}

QTEST_MAIN(TestReferenceViewer)
#include "tst_referenceviewer.moc"
