// polaxis-cli snapshot's answers to unusable options and files; its
// pictures are compared with the window's in tst_investigate.
#include "common/clirun.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// An empty path gives the demo folder itself, with a slash at the end.
QString demo(const QString &path)
{
    return QStringLiteral(POLAXIS_SOURCE_DIR) + u"/examples/demo/"_s + path;
}
} // namespace

// Each refusal row names the arguments, the exit status and a piece of the message. Status 1
// stands for options that are missing or malformed, status 2 for files that cannot be read or
// written.
class TestCliSnapshot : public QObject
{
    Q_OBJECT

private slots:
    void refuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("message");
        // Lacks only the output, so it serves as the "no output" row as it is, and the rows built
        // on it add -o and the one thing to be refused.
        const QStringList base{u"--project"_s, demo({}), u"--layout"_s,
                               demo(u"layouts/demo.json"_s)};
        QTest::newRow("no output") << base << 1 << QByteArray("--output is required");
        QTest::newRow("no layout") << QStringList{u"--project"_s, demo({}), u"-o"_s, u"x.png"_s}
                                   << 1 << QByteArray("--layout is required");
        QTest::newRow("--at without --play")
            << base + QStringList{u"--at"_s, u"1"_s, u"-o"_s, u"x.png"_s} << 1
            << QByteArray("--at needs --play");
        // Names a recording that --at can apply to, so the refusal comes from the minus sign and
        // not from a missing --play.
        QTest::newRow("negative --at")
            << base + QStringList{u"--play"_s, demo(u"recordings/demo-run.rec"_s),
                                  u"--at"_s,   u"-1"_s,
                                  u"-o"_s,     u"x.png"_s}
            << 1 << QByteArray("--at expects seconds");
        // A zero width, a missing height, a width above the accepted range and letters for numbers
        // all get the same message.
        for (const QString &size : {u"0x10"_s, u"100"_s, u"99999x10"_s, u"axb"_s})
            QTest::newRow(qPrintable(u"size "_s + size))
                << base + QStringList{u"--size"_s, size, u"-o"_s, u"x.png"_s} << 1
                << QByteArray("--size expects WxH");
        // The layouts folder exists and the layout is readable, so only the definitions are
        // missing.
        QTest::newRow("no definitions") << QStringList{u"--project"_s, demo(u"layouts"_s),
                                                       u"--layout"_s,  demo(u"layouts/demo.json"_s),
                                                       u"-o"_s,        u"x.png"_s}
                                        << 2 << QByteArray("holds no dashboard_signals.def");
        QTest::newRow("unreadable layout")
            << QStringList{u"--project"_s,          demo({}), u"--layout"_s,
                           demo(u"missing.json"_s), u"-o"_s,  u"x.png"_s}
            << 2 << QByteArray("missing.json");
        QTest::newRow("unreadable recording")
            << base + QStringList{u"--play"_s, demo(u"missing.rec"_s), u"-o"_s, u"x.png"_s} << 2
            << QByteArray("Failed to load playback file");
        // No file can be created in /proc, not even by root, so the row works for every user.
        QTest::newRow("unwritable output") << base + QStringList{u"-o"_s, u"/proc/x.png"_s} << 2
                                           << QByteArray("could not write /proc/x.png");
    }
    void refuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, message);
        QTemporaryDir dir;
        // The rows name x.png without a folder, and the child inherits this one, so a picture
        // written by mistake lands where the last check looks. The setting holds for the whole
        // process, so each row makes it anew.
        QVERIFY(QDir::setCurrent(dir.path()));
        const CliRun run = runCli(QStringList{u"snapshot"_s} + arguments);
        QCOMPARE(run.status, status);
        // Only a part is looked for, since the full message may hold paths that differ between
        // machines.
        QVERIFY2(run.err.contains(message), run.err.constData());
        QVERIFY(!QFile::exists(dir.filePath(u"x.png"_s)));
    }

    // Without --size the picture holds every widget of the layout.
    void defaultSizeHoldsTheLayout()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(u"demo.png"_s);
        const CliRun run = runCli({u"snapshot"_s, u"--project"_s, demo({}), u"--layout"_s,
                                   demo(u"layouts/demo.json"_s), u"-o"_s, out});
        // Prints the tool's own message on failure, which a plain comparison of the status would
        // not show.
        QVERIFY2(run.status == 0, run.err.constData());
        const QImage picture(out);
        // The size follows from the widgets in demo.json; moving or resizing them there can change
        // these numbers.
        QCOMPARE(picture.size(), QSize(1090, 670));
    }
};

QTEST_GUILESS_MAIN(TestCliSnapshot)
#include "tst_clisnapshot.moc"
