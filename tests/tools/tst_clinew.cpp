/*
 * Runs the command line tool's new command on folders below a temporary root and checks exit
 * status, both output streams and what is left on disk. Each test has a data function whose setup
 * word tells the test body what to place at DIR before the run. The success test then hands the
 * new definitions file to the defs command, so the template is also checked by the tool's own
 * reader. The refusal test compares the user's files afterwards with what they held before.
 */
#include "common/clirun.h"

#include "signals/projecttemplate.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray readAll(const QString &path)
{
    // A file that cannot be opened reads as empty, so a missing file shows up in the caller's
    // comparison as a difference in content.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // Aborts the whole run: a QVERIFY here would only return from this helper, and the test would
    // go on without its file.
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    // The destructor closes the file on return, so the content is on disk before the caller starts
    // the tool.
    file.write(content);
}

} // namespace

class TestCliNew : public QObject
{
    Q_OBJECT

private slots:
    void makesAProjectThatLoadsCleanly_data();
    void makesAProjectThatLoadsCleanly();
    void refuses_data();
    void refuses();
};

void TestCliNew::makesAProjectThatLoadsCleanly_data()
{
    QTest::addColumn<QString>("setup"); // what is there before
    QTest::newRow("new folder with missing parents") << u"nothing"_s;
    QTest::newRow("existing empty folder") << u"empty"_s;
    QTest::newRow("folder with other files") << u"files"_s;
}

void TestCliNew::makesAProjectThatLoadsCleanly()
{
    QFETCH(QString, setup);
    QTemporaryDir root;
    // Two levels below the root: with setup "nothing" neither work nor board exists, and the
    // command has to make both.
    const QString dir = root.filePath(u"work/board"_s);
    if (setup != u"nothing")
        QVERIFY(QDir().mkpath(dir));
    if (setup == u"files")
        writeFile(dir + u"/main.c"_s, "int main(void) { return 0; }\n");

    const CliRun run = runCli({u"new"_s, dir});
    QCOMPARE(run.status, 0);
    const QString defs = dir + u"/dashboard_signals.def"_s;
    // Standard output is the path of the definitions file and one line feed; a further word or
    // line fails the test.
    QCOMPARE(QString::fromUtf8(run.out), defs + u'\n');
    QVERIFY(run.err.isEmpty());
    QCOMPARE(readAll(defs), ProjectTemplate::definitions());
    for (const QString &name : {u"recordings"_s, u"layouts"_s, u"exports"_s})
        QVERIFY2(QFileInfo(dir + u'/' + name).isDir(), qPrintable(name));
    if (setup == u"files")
        QCOMPARE(readAll(dir + u"/main.c"_s), "int main(void) { return 0; }\n"_ba);

    // The template declares one of each kind and nothing in it is skipped.
    const CliRun check = runCli({u"defs"_s, u"--json"_s, defs});
    QCOMPARE(check.status, 0);
    QVERIFY2(check.err.isEmpty(), check.err.constData());
    // Output that is not JSON gives an empty object here, and the size checks below then fail
    // instead of crashing.
    const QJsonObject model = QJsonDocument::fromJson(check.out).object();
    QCOMPARE(model[u"signals"].toArray().size(), 1);
    // The signal refers to its mapping by name, so the two must agree.
    QCOMPARE(model[u"signals"][0][u"mapping"].toString(),
             model[u"mappings"][0][u"name"].toString());
    QCOMPARE(model[u"groups"].toArray().size(), 1);
    QVERIFY(model[u"states"].toArray().size() >= 2);
    QCOMPARE(model[u"errors"].toArray().size(), 1);
    QCOMPARE(model[u"ignored"].toArray(), QJsonArray());
}

void TestCliNew::refuses_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("extra"); // arguments besides DIR
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // start of standard error; %1 is DIR

    // Status 2 goes with a DIR that cannot be used, status 1 and the usage line with a wrong
    // number of folders.
    QTest::newRow("folder that holds definitions")
        << u"definitions"_s << QStringList{} << 2
        << u"polaxis-cli new: The folder already holds a definitions file: "
           "%1/dashboard_signals.def\n"_s;
    QTest::newRow("a regular file")
        << u"file"_s << QStringList{} << 2 << u"polaxis-cli new: Not a folder: %1\n"_s;
    QTest::newRow("no folder named")
        << u"none"_s << QStringList{} << 1 << u"Usage: polaxis-cli new DIR\n"_s;
    QTest::newRow("two folders") << u"nothing"_s << QStringList{u"other"_s} << 1
                                 << u"Usage: polaxis-cli new DIR\n"_s;
}

void TestCliNew::refuses()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, extra);
    QFETCH(int, status);
    QFETCH(QString, message);
    QTemporaryDir root;
    const QString dir = root.filePath(u"board"_s);
    // Differs from the template, so overwriting it would show in the comparison at the end.
    const QByteArray mine = "DASHBOARD_SIGNAL(mine, \"Mine\", RAW)\n";
    if (setup == u"definitions") {
        QVERIFY(QDir().mkpath(dir));
        writeFile(dir + u"/dashboard_signals.def"_s, mine);
    } else if (setup == u"file") {
        writeFile(dir, mine);
    }

    QStringList arguments{u"new"_s};
    if (setup != u"none")
        arguments << dir;
    const CliRun run = runCli(arguments + extra);
    QCOMPARE(run.status, status);
    // The whole text is compared. The usage messages hold no %1, and arg() returns those
    // unchanged.
    QCOMPARE(QString::fromUtf8(run.err), message.arg(dir));
    QVERIFY(run.out.isEmpty());
    // Nothing of the user's is touched, and no project appears.
    if (setup == u"definitions") {
        QCOMPARE(readAll(dir + u"/dashboard_signals.def"_s), mine);
        QVERIFY(!QFileInfo::exists(dir + u"/recordings"_s));
    } else if (setup == u"file") {
        QCOMPARE(readAll(dir), mine);
    } else {
        // For "none" and "nothing" the test made no folder itself, so one found here would come
        // from the refused command.
        QVERIFY(!QFileInfo::exists(dir));
    }
}

QTEST_GUILESS_MAIN(TestCliNew)
#include "tst_clinew.moc"
