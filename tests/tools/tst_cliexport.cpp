/*
 * Runs the tool's export command as a child process and checks its exit status, standard output
 * and standard error. Rows of arguments go through cli(), and the result is compared with fixture
 * tables, expected messages or line counts. Successful runs end with 0, refused requests with 1,
 * and files that cannot be read or written with 2. Tests that need a recording of their own write
 * it to a temporary folder first, so the fixtures stay unchanged.
 */
#include "common/clirun.h"
#include "common/testfiles.h"
#include "export/exportcases.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

// Puts the case structs into Qt's meta-type system, which QTest relies on to store them in a data
// column and to check their type in QFETCH.
Q_DECLARE_METATYPE(SignalsExportCase)
Q_DECLARE_METATYPE(EventsExportCase)

namespace {

// Puts the subcommand in front, so that callers list just its own arguments. A childSetup function
// is passed on to runCli; the file size test uses it to limit the child.
CliRun cli(const QStringList &arguments, const std::function<void()> &childSetup = {})
{
    return runCli(QStringList{u"export"_s} + arguments, childSetup);
}

// The table written to standard output, byte for byte, and nothing else.
void checkTable(const QStringList &arguments, const QString &expectedPath)
{
    // A failing QCOMPARE returns from this helper but not from the test that called it, so call it
    // as a test's last step. Standard error is compared first: when an export fails, its message
    // is then what the log shows.
    const CliRun run = cli(arguments);
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, fileBytes(expectedPath));
}

QStringList definitionsArguments(const QString &folder)
{
    return {u"--defs"_s, exportFixture(folder, u"dashboard_signals.def"_s)};
}

} // namespace

// QTest calls the private slots in the order declared here, and a slot ending in _data supplies
// the rows for its partner. No slot depends on another: those that write files use a temporary
// folder of their own.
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
    void signalNamesWithCommas_data();
    void signalNamesWithCommas();
    void fileSizeLimitIsAFailedWrite();
    void hostileRecordings_data();
    void hostileRecordings();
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

    // Fields left empty, zero or false add no option, so those rows also test the tool's defaults.
    // Column names are joined without CSV quoting, so a name with a comma in it would be split
    // here; signalNamesWithCommas covers such names.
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
    checkTable(arguments, exportFixture(exportCase.folder, exportCase.expected));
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
    checkTable(arguments, exportFixture(exportCase.folder, exportCase.expected));
}

void TestCliExport::recordingDefinitionsAndOutputFile()
{
    // A recording as the recorder leaves it: log.rec with log.signals.h.
    QTemporaryDir dir;
    // The definitions copy below must share this base name, because --recording-defs is given no
    // path and finds the file from the recording's name.
    const QString recording = dir.filePath(u"log_20250317_142530.rec"_s);
    QVERIFY(QFile::copy(exportFixture(u"mapped"_s, u"recording.rec"_s), recording));
    QVERIFY(QFile::copy(exportFixture(u"mapped"_s, u"dashboard_signals.def"_s),
                        dir.filePath(u"log_20250317_142530.signals.h"_s)));
    const QString output = dir.filePath(u"signals.csv"_s);
    // With a file already at the output path, the comparison further down passes only if the
    // export replaces the old content completely.
    writeFileBytes(output, "an earlier export\n");

    CliRun run =
        cli({u"signals"_s, u"--mapped"_s, u"--recording-defs"_s, u"-o"_s, output, recording});
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(fileBytes(output), fileBytes(exportFixture(u"mapped"_s, u"mapped.csv"_s)));

    // A failed write leaves the earlier file as it was.
    run = cli({u"events"_s, u"-o"_s, dir.filePath(u"missing/events.csv"_s), recording});
    QCOMPARE(run.status, 2);
    QVERIFY(run.err.contains("Could not open file for writing."));
    // The three files are the recording, its definitions and signals.csv. The failed export must
    // not add a fourth.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

// Each row pairs arguments with the exit status and a part of the message. Status 1 stands for a
// request the tool turns down, 2 for a file it cannot open.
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
    // /dev/zero opens without error and has no end, so an attempt to read it whole would not
    // return. The refusal has to come from the file's type.
    QTest::newRow("recording is a device") << QStringList{u"events"_s, u"/dev/zero"_s} << 2
                                           << "cannot open /dev/zero: not a regular file"_ba;
    QTest::newRow("missing definitions")
        << QStringList{u"events"_s, u"--defs"_s, u"@/none.def"_s, rec} << 2
        << "Could not open file: @/none.def"_ba;
    // The expected path shows how the name is derived: recording.rec becomes recording.signals.h
    // in the same folder, and the fixture folder has no such file.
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
                                       << 1 << "--rate expects 0 to 1000 rows per second"_ba;
    QTest::newRow("negative rate") << QStringList{u"signals"_s, u"--rate"_s, u"-2"_s, rec} << 1
                                   << "--rate expects 0 to 1000 rows per second"_ba;
    // 1e300 is a valid finite double, so it takes the range check, not the number parser, to
    // refuse it.
    QTest::newRow("rate above the dialog's")
        << QStringList{u"signals"_s, u"--rate"_s, u"1e300"_s, rec} << 1
        << "--rate expects 0 to 1000 rows per second"_ba;
    QTest::newRow("rate for events") << QStringList{u"events"_s, u"--rate"_s, u"2"_s, rec} << 1
                                     << "--rate applies to signals only"_ba;
    // A lone comma separates two empty names, which leaves nothing to export.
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

    // An empty file name gives the folder's path with a separator at its end. That last character
    // is cut off because the rows write their own slash, as in @/none.rec.
    const QString folder = exportFixture(u"mapped"_s, QString()).chopped(1);
    for (QString &argument : arguments)
        argument.replace(u'@', folder);
    const CliRun run = cli(arguments);
    QCOMPARE(run.status, status);
    QCOMPARE(run.out, QByteArray());
    // The message names the same paths as the arguments, so its @ needs the same replacement
    // before the comparison.
    const QByteArray expected = QByteArray(message).replace('@', folder.toUtf8());
    QVERIFY2(run.err.contains(expected), run.err.constData());
}

void TestCliExport::signalNamesWithCommas_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("output"); // standard output, or a part of the message

    // The quotes keep c,d together as one name, and the header quotes it again. The recording
    // gives it a value at 0 s only, so the row at 1 s repeats the 7.
    QTest::newRow("quoted name") << u"a,\"c,d\""_s << 0
                                 << "time,a,\"c,d\"\n0.000000,1,7\n1.000000,2,7\n"_ba;
    // Inside quotes a doubled quote stands for one, so this selects q"x. Its first value comes at
    // 1 s, and the row before that holds nan.
    QTest::newRow("doubled quote")
        << u"\"q\"\"x\""_s << 0 << "time,\"q\"\"x\"\n0.000000,nan\n1.000000,3\n"_ba;
    QTest::newRow("open quote") << u"a,\"c,d"_s << 1 << "unbalanced double quotes"_ba;
    QTest::newRow("text after quote") << u"\"c,d\"x"_s << 1 << "unbalanced double quotes"_ba;
    // Without quotes this asks for a, c and d. The recording has a but no c, so c is the name
    // reported.
    QTest::newRow("unquoted comma splits") << u"a,c,d"_s << 1 << "signal 'c' does not occur"_ba;
}

void TestCliExport::signalNamesWithCommas()
{
    QFETCH(QString, names);
    QFETCH(int, status);
    QFETCH(QByteArray, output);

    // The window's export names such a column "c,d", quoted as a CSV cell.
    QTemporaryDir dir;
    const QString recording = dir.filePath(u"commas.rec"_s);
    writeFileBytes(recording, "0.000000 a=1 c,d=7\n1.000000 a=2 q\"x=3\n");
    const CliRun run = cli({u"signals"_s, u"--signals"_s, names, recording});
    QCOMPARE(run.status, status);
    // On success the column holds the whole table; otherwise it is a part of the message on
    // standard error.
    if (status == 0)
        QCOMPARE(run.out, output);
    else
        QVERIFY2(run.err.contains(output), run.err.constData());
}

// A file size limit stops the write half-way, as a full disk does: the
// export says so instead of being killed by the limit's signal.
void TestCliExport::fileSizeLimitIsAFailedWrite()
{
    QTemporaryDir dir;
    const QString recording = dir.filePath(u"long.rec"_s);
    // A table row takes at least 11 bytes, as in "0.000000,0" and its line feed, so 20000 rows
    // come to 220000 bytes or more, far beyond the 16384 allowed below.
    QByteArray lines;
    for (int i = 0; i < 20000; ++i)
        lines += QByteArray::number(i) + " rpm=" + QByteArray::number(i * 7) + '\n';
    writeFileBytes(recording, lines);
    const QString output = dir.filePath(u"signals.csv"_s);

    const CliRun run = cli({u"signals"_s, u"-o"_s, output, recording}, [] {
        // An ignored signal stays ignored across exec. Restoring the default action, which ends
        // the process, means the tool itself has to deal with SIGXFSZ.
        std::signal(SIGXFSZ, SIG_DFL);
        // Soft and hard limit are equal, so the child cannot simply raise its own. The recording
        // was written by the test process, which the limit does not touch.
        rlimit limited{16384, 16384};
        ::setrlimit(RLIMIT_FSIZE, &limited);
    });
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains("Could not write " + QDir::toNativeSeparators(output).toUtf8()
                              + ": File too large"),
             run.err.constData());
    // The part written before the limit must be gone too, or it could pass for a complete table.
    QVERIFY(!QFile::exists(output));
}

void TestCliExport::hostileRecordings_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("arguments"); // before the recording
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("message"); // part of standard error
    QTest::addColumn<int>("rows");           // lines on standard output

    QByteArray garbage;
    // Words start with a byte from 0x80 to 0xBF, which cannot begin a UTF-8 character, and contain
    // no equals sign. A line feed follows every 40th word.
    for (int i = 0; i < 5000; ++i)
        garbage += char(0x80 + i % 64) + QByteArray::number(i) + (i % 40 ? " " : "\n");
    QTest::newRow("garbage") << garbage << QStringList{u"signals"_s} << 2
                             << "holds no recorded lines"_ba << 0;
    // The middle line is 5 MiB and is skipped, while its neighbours survive: a header and two rows
    // make 3 lines.
    QTest::newRow("line without end")
        << "0 a=1\n1 " + QByteArray(5 << 20, 'x') + "\n2 a=2\n"
        << QStringList{u"signals"_s} << 0 << "skipped 1 lines longer than 4 MiB"_ba << 3;
    // 70000 different names against a limit of 65536 leave 4464 values out. The recording holds
    // values but no events, so one line is printed.
    QByteArray invented;
    for (int n = 0; n < 70000; ++n)
        invented += "0 n" + QByteArray::number(n) + "=1\n";
    QTest::newRow("invented names")
        << invented << QStringList{u"events"_s} << 0
        << "names more than 65536 different signals or ids; 4464 values and events"_ba << 1;
    // Both ends of the span count, so 0 to 1e15 s at 1 Hz is 10^15 + 1 rows. The refusal must come
    // before any output.
    QTest::newRow("huge span")
        << "0 a=1\n1e15 a=2\n"_ba << QStringList{u"signals"_s, u"--rate"_s, u"1"_s} << 1
        << "at 1 Hz the table would have 1000000000000001 rows, more than --max-rows 10000000"_ba
        << 0;
    // 0 to 20 s at 1 Hz makes 21 rows. This row and the next sit on either side of the limit: 20
    // refuses, 21 passes and prints 22 lines with the header.
    QTest::newRow("above --max-rows")
        << "0 a=1\n20 a=2\n"_ba
        << QStringList{u"signals"_s, u"--rate"_s, u"1"_s, u"--max-rows"_s, u"20"_s} << 1
        << "would have 21 rows"_ba << 0;
    QTest::newRow("within --max-rows")
        << "0 a=1\n20 a=2\n"_ba
        << QStringList{u"signals"_s, u"--rate"_s, u"1"_s, u"--max-rows"_s, u"21"_s} << 0
        << QByteArray() << 22;
}

void TestCliExport::hostileRecordings()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, message);
    QFETCH(int, rows);

    QTemporaryDir dir;
    const QString recording = dir.filePath(u"hostile.rec"_s);
    writeFileBytes(recording, content);
    const CliRun run = cli(arguments << recording);
    // Checked before the status, so that a failure shows what the tool said.
    QVERIFY2(run.err.contains(message), run.err.constData());
    QCOMPARE(run.status, status);
    QCOMPARE(run.out.count('\n'), rows);
}

// The tests need an event loop but no window system. The moc output is included here because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCliExport)
#include "tst_cliexport.moc"
