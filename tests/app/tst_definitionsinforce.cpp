// Which definitions interpret data: the project's, or a recording's copy
// while the user asks for it and it reads; and that everything asking sees
// a new project file or a drop of the copy at once.
#include "app/definitionsinforce.h"
#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"

#include "common/testfiles.h"

#include <QDir>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<SignalDefinitions> parsed(const QString &path, const QByteArray &text)
{
    writeFileBytes(path, text);
    auto definitions = std::make_unique<SignalDefinitions>(path);
    if (!definitions->parse())
        qFatal("cannot parse %s", qPrintable(path));
    return definitions;
}

} // namespace

class TestDefinitionsInForce : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { installProjectDefinitions(nullptr); }

    void choice_data();
    void choice();
    void followsTheProject();

private:
    QTemporaryDir m_dir;
    QString m_recording;
};

void TestDefinitionsInForce::init()
{
    QVERIFY(m_dir.isValid());
    installProjectDefinitions(
        parsed(m_dir.filePath(u"dashboard_signals.def"_s), "DASHBOARD_SIGNAL(b, \"Beta\", RAW)\n"));
    m_recording = m_dir.filePath(u"r.rec"_s);
    writeFileBytes(m_recording, "0 b=10\n");
    QFile::remove(m_dir.filePath(u"r.signals.h"_s));
    QDir(m_dir.path()).rmdir(u"r.signals.h"_s);
}

void TestDefinitionsInForce::choice_data()
{
    QTest::addColumn<QString>("copy"); // "none", "directory" or the copy's text
    QTest::addColumn<bool>("useCopy");
    QTest::addColumn<double>("shownB"); // b=10 as the definitions in force map it
    QTest::addColumn<QString>("status");

    const QString halfCopy =
        u"DASHBOARD_MAPPING(HALF, 0, 0.5)\nDASHBOARD_SIGNAL(b, \"B\", HALF)\n"_s;
    QTest::newRow("copy not asked for") << halfCopy << false << 10.0 << QString();
    QTest::newRow("copy asked for and read")
        << halfCopy << true << 5.0 << u"Using recording\u2019s signal definitions."_s;
    QTest::newRow("no copy beside the recording")
        << u"none"_s << true << 10.0
        << u"No recording definitions found; using current definitions."_s;
    QTest::newRow("a copy that cannot be read")
        << u"directory"_s << true << 10.0
        << u"Failed to parse recording definitions; using current definitions."_s;
}

void TestDefinitionsInForce::choice()
{
    QFETCH(QString, copy);
    QFETCH(bool, useCopy);
    QFETCH(double, shownB);
    QFETCH(QString, status);
    const QString copyPath = m_dir.filePath(u"r.signals.h"_s);
    if (copy == u"directory")
        QVERIFY(QDir().mkpath(copyPath));
    else if (copy != u"none")
        writeFileBytes(copyPath, copy.toUtf8());

    QStatusBar statusBar;
    DefinitionsInForce inForce(&statusBar);
    QSignalSpy changed(&inForce, &DefinitionsInForce::changed);
    inForce.chooseFor(m_recording, useCopy);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(inForce.usesRecordingCopy(), shownB != 10.0);
    QVERIFY(inForce.current());
    QCOMPARE(inForce.current()->toPhysical(u"b"_s, 10.0), shownB);
    QCOMPARE(statusBar.currentMessage(), status);

    // Dropping the copy puts the project's definitions back.
    inForce.useProject();
    QCOMPARE(changed.count(), 2);
    QCOMPARE(inForce.current(), projectDefinitions());
}

void TestDefinitionsInForce::followsTheProject()
{
    // Nothing may keep a pointer to project definitions that were replaced:
    // the answer is always the installed ones, or none.
    DefinitionsInForce inForce;
    QCOMPARE(inForce.current(), projectDefinitions());
    installProjectDefinitions(parsed(m_dir.filePath(u"other.def"_s),
                                     "DASHBOARD_MAPPING(TWICE, 0, 2)\n"
                                     "DASHBOARD_SIGNAL(b, \"Beta\", TWICE)\n"));
    QCOMPARE(inForce.current()->toPhysical(u"b"_s, 10.0), 20.0);
    installProjectDefinitions(nullptr);
    QVERIFY(!inForce.current());
}

QTEST_MAIN(TestDefinitionsInForce)
#include "tst_definitionsinforce.moc"
