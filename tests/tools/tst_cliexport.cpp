#include "export/exportcases.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(SignalsExportCase)
Q_DECLARE_METATYPE(EventsExportCase)

namespace {

struct Run
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Run cli(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(POLAXIS_CLI), QStringList{u"export"_s} + arguments);
    Run run;
    if (!process.waitForFinished(30000))
        return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
}

QStringList definitionsArguments(const QString &folder)
{
    return {u"--defs"_s, exportFixture(folder, u"dashboard_signals.def"_s)};
}

} // namespace

class TestCliExport : public QObject
{
    Q_OBJECT

private slots:
    void signalsAsTheWindowWrites_data();
    void signalsAsTheWindowWrites();
    void eventsAsTheWindowWrites_data();
    void eventsAsTheWindowWrites();
    void recordingDefinitionsAndOutputFile();
    void refusals_data();
    void refusals();
};

void TestCliExport::signalsAsTheWindowWrites_data()
{
    QTest::addColumn<SignalsExportCase>("exportCase");
    for (const SignalsExportCase &c : signalsExportCases()) {
        // The command line refuses --mapped without definitions (see refusals).
        if (!c.mapped || c.definitions)
            QTest::newRow(qPrintable(c.name)) << c;
    }
}

void TestCliExport::signalsAsTheWindowWrites()
{
    QFETCH(SignalsExportCase, exportCase);

    QStringList arguments{u"signals"_s};
    if (!exportCase.columns.isEmpty())
        arguments << u"--signals"_s << exportCase.columns.join(u',');
    if (exportCase.rateHz > 0)
        arguments << u"--rate"_s << QString::number(exportCase.rateHz);
    if (exportCase.mapped)
        arguments << u"--mapped"_s;
    if (exportCase.definitions)
        arguments << definitionsArguments(exportCase.folder);
    arguments << exportFixture(exportCase.folder, u"recording.rec"_s);

    const Run run = cli(arguments);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, fileContent(exportFixture(exportCase.folder, exportCase.expected)));
}

void TestCliExport::eventsAsTheWindowWrites_data()
{
    QTest::addColumn<EventsExportCase>("exportCase");
    for (const EventsExportCase &c : eventsExportCases())
        QTest::newRow(qPrintable(c.name)) << c;
}

void TestCliExport::eventsAsTheWindowWrites()
{
    QFETCH(EventsExportCase, exportCase);
    QStringList arguments{u"events"_s};
    if (exportCase.definitions)
        arguments << definitionsArguments(exportCase.folder);
    arguments << exportFixture(exportCase.folder, u"recording.rec"_s);

    const Run run = cli(arguments);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, fileContent(exportFixture(exportCase.folder, exportCase.expected)));
}

void TestCliExport::recordingDefinitionsAndOutputFile()
{
    // A recording as the recorder leaves it: log.rec with log.signals.h.
    QTemporaryDir dir;
    const QString recording = dir.filePath(u"log_20250317_142530.rec"_s);
    QVERIFY(QFile::copy(exportFixture(u"mapped"_s, u"recording.rec"_s), recording));
    QVERIFY(QFile::copy(exportFixture(u"mapped"_s, u"dashboard_signals.def"_s),
                        dir.filePath(u"log_20250317_142530.signals.h"_s)));
    const QString output = dir.filePath(u"signals.csv"_s);
    writeFile(output, "an earlier export\n");

    Run run = cli({u"signals"_s, u"--mapped"_s, u"--recording-defs"_s, u"-o"_s, output, recording});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(fileContent(output), fileContent(exportFixture(u"mapped"_s, u"mapped.csv"_s)));

    // A failed write leaves the earlier file as it was.
    run = cli({u"events"_s, u"-o"_s, dir.filePath(u"missing/events.csv"_s), recording});
    QCOMPARE(run.status, 2);
    QVERIFY(run.err.contains("Could not open file for writing."));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

void TestCliExport::refusals_data()
{
    QTest::addColumn<QStringList>("arguments"); // @: the fixture folder "mapped"
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("message");

    const QString rec = u"@/recording.rec"_s;
    QTest::newRow("missing recording")
        << QStringList{u"signals"_s, u"@/none.rec"_s} << 2 << "cannot open @/none.rec"_ba;
    QTest::newRow("recording is a folder")
        << QStringList{u"events"_s, u"@"_s} << 2 << "cannot open @"_ba;
    QTest::newRow("no recorded lines")
        << QStringList{u"events"_s, u"/dev/null"_s} << 2 << "/dev/null holds no recorded lines"_ba;
    QTest::newRow("missing definitions")
        << QStringList{u"events"_s, u"--defs"_s, u"@/none.def"_s, rec} << 2
        << "Could not open file: @/none.def"_ba;
    QTest::newRow("no definitions copy") << QStringList{u"events"_s, u"--recording-defs"_s, rec}
                                         << 2 << "Could not open file: @/recording.signals.h"_ba;
    QTest::newRow("no kind") << QStringList{rec} << 1 << "Usage: polaxis-cli export"_ba;
    QTest::newRow("unknown kind") << QStringList{u"states"_s, rec} << 1
                                  << "Usage: polaxis-cli export"_ba;
    QTest::newRow("no recording") << QStringList{u"signals"_s} << 1
                                  << "Usage: polaxis-cli export"_ba;
    QTest::newRow("unknown option")
        << QStringList{u"signals"_s, u"--frob"_s, rec} << 1 << "Unknown option 'frob'"_ba;
    QTest::newRow("rate not a number") << QStringList{u"signals"_s, u"--rate"_s, u"fast"_s, rec}
                                       << 1 << "--rate expects rows per second"_ba;
    QTest::newRow("negative rate") << QStringList{u"signals"_s, u"--rate"_s, u"-2"_s, rec} << 1
                                   << "--rate expects rows per second"_ba;
    QTest::newRow("rate for events") << QStringList{u"events"_s, u"--rate"_s, u"2"_s, rec} << 1
                                     << "--rate applies to signals only"_ba;
    QTest::newRow("no signals") << QStringList{u"signals"_s, u"--signals"_s, u","_s, rec} << 1
                                << "No signals selected."_ba;
    QTest::newRow("signal not recorded")
        << QStringList{u"signals"_s, u"--signals"_s, u"speed,rpm"_s, rec} << 1
        << "signal 'rpm' does not occur in @/recording.rec"_ba;
    QTest::newRow("mapped without definitions")
        << QStringList{u"signals"_s, u"--mapped"_s, rec} << 1
        << "--mapped needs --defs FILE or --recording-defs"_ba;
    QTest::newRow("two definitions")
        << QStringList{u"signals"_s, u"--defs"_s, u"@/dashboard_signals.def"_s,
                       u"--recording-defs"_s, rec}
        << 1 << "not both"_ba;
}

void TestCliExport::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, message);

    const QString folder = exportFixture(u"mapped"_s, QString()).chopped(1);
    for (QString &argument : arguments)
        argument.replace(u'@', folder);
    const Run run = cli(arguments);
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, QByteArray());
    const QByteArray expected = QByteArray(message).replace('@', folder.toUtf8());
    QVERIFY2(run.err.contains(expected), run.err.constData());
}

QTEST_GUILESS_MAIN(TestCliExport)
#include "tst_cliexport.moc"
