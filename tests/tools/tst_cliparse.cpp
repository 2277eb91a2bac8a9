/*
 * Runs the parse subcommand of the command line tool as a child process and compares what it
 * prints, or its exit code, with fixed expectations. The tests go through one static helper that
 * starts the child, feeds its standard input, waits for the end and returns the output, so they
 * share no state.
 */
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

class TestCliParse : public QObject
{
    Q_OBJECT

private slots:
    void jsonEventsOfAFile();
    void countsFromStandardInput();
    void missingFileFails();

private:
    static QByteArray run(const QStringList &arguments, const QByteArray &input = {},
                          int *exitCode = nullptr);
};

QByteArray TestCliParse::run(const QStringList &arguments, const QByteArray &input, int *exitCode)
{
    QProcess process;
    process.start(QStringLiteral(POLAXIS_CLI), QStringList{u"parse"_s} + arguments);
    // A child that fails to start leaves exitCode untouched, so tests that check it preset a value
    // other than the one they expect.
    if (!process.waitForStarted())
        return {};
    process.write(input);
    // Gives the child end of file; a child reading standard input would otherwise wait for more.
    process.closeWriteChannel();
    process.waitForFinished();
    if (exitCode)
        *exitCode = process.exitCode();
    return process.readAllStandardOutput();
}

void TestCliParse::jsonEventsOfAFile()
{
    // The fixture holds lines of every kind the protocol knows, a blank
    // line, non-finite numbers, tabs, UTF-8, an invalid byte, a CR LF and a
    // last line without a line feed.
    const QString dir = QStringLiteral(POLAXIS_TESTDATA_DIR) + u"/parse/"_s;
    QFile expected(dir + u"device.jsonl"_s);
    QVERIFY(expected.open(QIODevice::ReadOnly));
    int exitCode = -1;
    const QByteArray output = run({u"--json"_s, dir + u"device.log"_s}, {}, &exitCode);
    QCOMPARE(exitCode, 0);
    QCOMPARE(output, expected.readAll());
}

void TestCliParse::countsFromStandardInput()
{
    // The blank line and the unterminated last one count among the four; a, b and a again are
    // three samples in two value events.
    const QByteArray output = run({u"--count"_s}, "1 a=1 b=2 ST_X=Y\n\nERR=E q\n2 a=3"_ba);
    QCOMPARE(output, "lines 4\nraw 3\nstate 1\nerror 1\nvalues 2\nsamples 3\nmessage 1\n"
                     "dropped-bytes 0\n"_ba);
}

void TestCliParse::missingFileFails()
{
    int exitCode = 0;
    run({u"/nonexistent/polaxis.log"_s}, {}, &exitCode);
    QCOMPARE(exitCode, 2);
}

QTEST_MAIN(TestCliParse)
#include "tst_cliparse.moc"
