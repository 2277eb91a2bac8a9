/*
 * Checks how a Polaxis window comes to have a project: from command line options, from the welcome
 * dialog and folder chooser, or from loading a folder or file directly. A typical test builds a
 * temporary folder tree, hands it to the window, then compares where the outcome shows: the
 * window's project folder, its title, the stored settings and the shared projectDefinitions().
 * Settings, definitions and working directory outlive a single test, so init() and cleanup() reset
 * them around each one. Modal dialogs would block the test, so their answers are queued on a
 * ModalDriver, in the order they appear, before the call that opens them.
 */
#include "app/definitionsproblems.h"
#include "app/polaxis.h"
#include "app/projectintrodialog.h"
#include "app/startup.h"
#include "app/windowtitle.h"
#include "common/modaldriver.h"
#include "signals/projectdefinitions.h"
#include "signals/projecttemplate.h"
#include "signals/signaldefinitions.h"

#include <QCommandLineParser>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The placeholder takes a project folder or the path of a definitions file, depending on how the
// project was opened. A window with neither shows the bare "Polaxis".
const QString emDashTitle = u"Polaxis \u2014 %1"_s;

// Creates the parent folders too, so a test can name a nested path at once. Failure ends the whole
// program, because no caller gets a result to check. The file is flushed and closed when the QFile
// goes out of scope, before the caller goes on.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(content);
}

// A project folder whose definitions declare the given signal.
QString makeProject(const QTemporaryDir &root, const QString &name, const QString &signal)
{
    const QString dir = root.filePath(name);
    // The file name is what makes the folder a project. For alpha_sig the content is one line:
    // DASHBOARD_SIGNAL(alpha_sig, "Label", RAW).
    writeFile(dir + u"/dashboard_signals.def"_s,
              u"DASHBOARD_SIGNAL(%1, \"Label\", RAW)\n"_s.arg(signal).toUtf8());
    return dir;
}

// Yields an invalid QVariant when nothing is stored, which lets tests tell "not remembered" from
// "remembered as an empty path".
QVariant storedProjectDir(const QString &organisation)
{
    return QSettings(organisation, u"Polaxis"_s).value(u"projectDir"_s);
}

// True only if all three exist, so a negated call says no more than that at least one is absent.
bool hasSubfolders(const QString &dir)
{
    const QDir d(dir);
    return d.exists(u"recordings"_s) && d.exists(u"layouts"_s) && d.exists(u"exports"_s);
}

// Reads the shared definitions rather than a window's. No definitions, or definitions without
// signals, give an empty string, so a comparison fails instead of crashing.
QString firstSignal()
{
    SignalDefinitions *defs = projectDefinitions();
    return defs && !defs->signalList().isEmpty() ? defs->signalList().first().name : QString();
}

// Clicks the real button, so the dialog's own connections run. The dialog must hold a button box
// with an Open button, since neither pointer is checked.
void pressOpen(ProjectIntroDialog *dialog)
{
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open)->click();
}

void pressCancel(ProjectIntroDialog *dialog)
{
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
}

// Returns the handler for one folder chooser. The folder is copied into it, but title is kept as a
// pointer and must stay valid until the dialog has been shown; null means the title is not wanted.
std::function<void(QFileDialog *)> chooseFolder(const QString &dir, QString *title = nullptr)
{
    return [dir, title](QFileDialog *dialog) {
        if (title)
            *title = dialog->windowTitle();
        chooseFile(dialog, dir);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object
        // system.
        QMetaObject::invokeMethod(dialog, "accept");
    };
}

// Both pointers are written without a check, so neither may be null, and both must outlive the
// message box.
std::function<void(QMessageBox *)> acknowledge(QString *title, QString *text)
{
    return [title, text](QMessageBox *box) {
        *title = box->windowTitle();
        *text = box->text();
        // Clicked last, because the click closes the box and its texts have to be copied before
        // that.
        box->button(QMessageBox::Ok)->click();
    };
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and around each row of its _data
// table, so every row starts from empty settings and no definitions.
class TestProjectStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void commandLine_data();
    void commandLine();
    void projectOptionWinsOverDef();
    void defOutsideAProjectUsesWorkingDirectory();
    void missingDefinitionsKeepPrevious();
    void unreadableDefinitions();
    void chooserLoopsUntilValidFolder();
    void unusableOptionValues_data();
    void unusableOptionValues();
    void cancelEndsProgram_data();
    void cancelEndsProgram();
    void newProjectFromWelcomeDialog();
    void newProjectIsDrivenBySimulator();
    void definitionsProblemsInStatusBar_data();
    void definitionsProblemsInStatusBar();

private:
    QTemporaryDir m_root;
    // Where cleanup() returns to after tests that move into a temporary folder.
    QString m_savedCwd;
};

void TestProjectStartup::initTestCase()
{
    // Switches the standard paths to their test locations for the whole run, before init() or a
    // window can read or write under the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_root.isValid());
    m_savedCwd = QDir::currentPath();
}

void TestProjectStartup::init()
{
    // The project folder is stored under two organisation names, and both have to be emptied.
    // Otherwise the folder stored by one row of commandLine() would still be there for the last
    // row, which expects none.
    QSettings(u"Zentrova"_s, u"Polaxis"_s).clear();
    QSettings(u"YourCompany"_s, u"Polaxis"_s).clear();
    // Leaves projectDefinitions() null, which the checks for "nothing was loaded" rely on.
    installProjectDefinitions(nullptr);
}

void TestProjectStartup::cleanup()
{
    // Also runs after a failed check has left the test early. By now the test's own temporary
    // folder is deleted, so without this the process would stay in a directory that no longer
    // exists.
    QDir::setCurrent(m_savedCwd);
}

void TestProjectStartup::commandLine_data()
{
    // An "@" in an argument stands for the test root, which does not exist yet when the table is
    // built; commandLine() replaces it. Arguments without it are relative to the working
    // directory.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expectedProjectDir"); // relative to the test root, or empty
    QTest::addColumn<QString>("expectedTitleFile");  // relative to the test root, or empty
    QTest::addColumn<QString>("expectedSignal");

    QTest::newRow("--project") << QStringList{u"--project"_s, u"@/alpha"_s} << u"alpha"_s << u""_s
                               << u"alpha_sig"_s;
    QTest::newRow("-p relative") << QStringList{u"-p"_s, u"alpha"_s} << u"alpha"_s << u""_s
                                 << u"alpha_sig"_s;
    // Naming a file puts the file in the title, not the folder, even when it is the project's own
    // definitions file.
    QTest::newRow("--def of the project's own file")
        << QStringList{u"--def"_s, u"@/alpha/dashboard_signals.def"_s} << u"alpha"_s
        << u"alpha/dashboard_signals.def"_s << u"alpha_sig"_s;
    // The folder counts as a project because dashboard_signals.def lies in it, yet the signals
    // come from other.def, the file that was named.
    QTest::newRow("-d naming a file beside a project")
        << QStringList{u"-d"_s, u"@/alpha/other.def"_s} << u"alpha"_s << u"alpha/other.def"_s
        << u"other_sig"_s;
    // The project is the folder above recordings. The recording itself is not created here, so its
    // path alone has to settle the project.
    QTest::newRow("--play of a recording in a project's recordings folder")
        << QStringList{u"--play"_s, u"@/alpha/recordings/run.rec"_s} << u"alpha"_s << u""_s
        << u"alpha_sig"_s;
    QTest::newRow("--play of a recording beside the definitions")
        << QStringList{u"--play"_s, u"alpha/run.rec"_s} << u"alpha"_s << u""_s << u"alpha_sig"_s;
    // The folder exists but holds no definitions, so it must be neither taken as a project, nor
    // stored, nor given subfolders.
    QTest::newRow("--project without definitions")
        << QStringList{u"--project"_s, u"@/empty"_s} << u""_s << u""_s << u""_s;
}

void TestProjectStartup::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, expectedProjectDir);
    QFETCH(QString, expectedTitleFile);
    QFETCH(QString, expectedSignal);

    QTemporaryDir root;
    makeProject(root, u"alpha"_s, u"alpha_sig"_s);
    writeFile(root.filePath(u"alpha/other.def"_s), "DASHBOARD_SIGNAL(other_sig, \"O\", RAW)\n");
    QDir(root.path()).mkpath(u"empty"_s);
    // Relative arguments such as "-p alpha" resolve against this directory, so it has to be set
    // before the options are read and settled.
    QDir::setCurrent(root.path());

    QStringList args{u"polaxis"_s};
    // With a root of /tmp/x, "@/alpha" becomes "/tmp/x/alpha".
    for (const QString &a : arguments)
        args << QString(a).replace(u"@"_s, root.path());
    QCommandLineParser parser;
    addStartupOptions(parser);
    // parse() reports a bad command line by returning false, where process() would end the test
    // program.
    QVERIFY(parser.parse(args));

    Polaxis window;
    // Has to exist before settleProject(), or the signal sent while the project is loaded goes
    // unseen.
    QSignalSpy changed(&window, &Polaxis::signalsDefChanged);
    StartupOptions options;
    QString error;
    QVERIFY(startupOptions(parser, &options, &error));
    settleProject(window, options);

    // The row without a usable project: apart from an unchanged window, nothing may be left behind
    // on disk or in the settings.
    if (expectedProjectDir.isEmpty()) {
        QVERIFY(window.projectDir().isEmpty());
        QCOMPARE(WindowTitle::shown(&window), u"Polaxis"_s);
        QVERIFY(!QDir(root.filePath(u"empty/recordings"_s)).exists());
        QVERIFY(!storedProjectDir(u"YourCompany"_s).isValid());
        QVERIFY(!projectDefinitions());
        return;
    }
    const QString projectDir = root.filePath(expectedProjectDir);
    QCOMPARE(window.projectDir(), projectDir);
    // Matters for the relative rows: a project given as "alpha" must not move when the working
    // directory changes later.
    QVERIFY(QDir::isAbsolutePath(window.projectDir()));
    QVERIFY(hasSubfolders(projectDir));
    QCOMPARE(storedProjectDir(u"YourCompany"_s).toString(), projectDir);
    // Only a folder picked in the chooser is remembered under the maker's name.
    QVERIFY(!storedProjectDir(u"Zentrova"_s).isValid());
    // For "-d @/alpha/other.def" the title ends in that file's path; for "--project @/alpha" it
    // ends in the folder.
    QCOMPARE(WindowTitle::shown(&window),
             emDashTitle.arg(expectedTitleFile.isEmpty() ? projectDir
                                                         : root.filePath(expectedTitleFile)));
    QCOMPARE(firstSignal(), expectedSignal);
    // The window and the rest of the program must share one definitions object, not two equal
    // ones.
    QCOMPARE(window.activeDefinitions(), projectDefinitions());
    QVERIFY(!changed.isEmpty());
    // Only the last announcement is compared, since the file it names is the one left in force.
    QCOMPARE(changed.last().at(0).toString(), expectedTitleFile.isEmpty()
                                                  ? projectDir + u"/dashboard_signals.def"_s
                                                  : root.filePath(expectedTitleFile));
}

// Fills the options directly, without the parser, and gives both at once. The losing project must
// stay untouched, which the absent recordings folder shows.
void TestProjectStartup::projectOptionWinsOverDef()
{
    QTemporaryDir root;
    const QString alpha = makeProject(root, u"alpha"_s, u"alpha_sig"_s);
    const QString beta = makeProject(root, u"beta"_s, u"beta_sig"_s);
    Polaxis window;
    StartupOptions options;
    options.project = alpha;
    options.def = beta + u"/dashboard_signals.def"_s;
    settleProject(window, options);
    QCOMPARE(window.projectDir(), alpha);
    QCOMPARE(firstSignal(), u"alpha_sig"_s);
    QVERIFY(!QDir(beta + u"/recordings"_s).exists());
}

void TestProjectStartup::defOutsideAProjectUsesWorkingDirectory()
{
    QTemporaryDir root;
    // No dashboard_signals.def lies beside this file, so its folder is not a project.
    const QString file = root.filePath(u"loose/device.def"_s);
    writeFile(file, "DASHBOARD_SIGNAL(loose_sig, \"L\", RAW)\n");
    const QString cwd = root.filePath(u"cwd"_s);
    QDir().mkpath(cwd);
    // A folder apart from the file's own, so that the place where the subfolders appear tells
    // which of the two was used.
    QDir::setCurrent(cwd);

    Polaxis window;
    StartupOptions options;
    options.def = file;
    settleProject(window, options);
    QVERIFY(window.projectDir().isEmpty());
    QCOMPARE(firstSignal(), u"loose_sig"_s);
    QCOMPARE(WindowTitle::shown(&window), emDashTitle.arg(file));
    // An empty project folder is the working directory.
    QVERIFY(hasSubfolders(cwd));
    QVERIFY(!hasSubfolders(root.filePath(u"loose"_s)));
}

void TestProjectStartup::missingDefinitionsKeepPrevious()
{
    QTemporaryDir root;
    const QString alpha = makeProject(root, u"alpha"_s, u"alpha_sig"_s);
    Polaxis window;
    QVERIFY(window.applyProjectFolder(alpha));
    // Kept from the successful load, to show at the end that two failed loads changed nothing.
    const QString title = WindowTitle::shown(&window);

    ModalDriver driver;
    QString boxTitle, boxText;
    // The box is modal, so its answer has to be queued before the load that raises it.
    driver.expect<QMessageBox>(acknowledge(&boxTitle, &boxText));
    const QString missing = root.filePath(u"nowhere.def"_s);
    QVERIFY(!window.loadSignalDefinitions(missing));
    QCOMPARE(boxTitle, u"Signals Definition"_s);
    QCOMPARE(boxText, u"Cannot find signals file:\n%1"_s.arg(missing));

    // A folder is not a file either.
    driver.expect<QMessageBox>(acknowledge(&boxTitle, &boxText));
    QVERIFY(!window.loadSignalDefinitions(alpha));
    QCOMPARE(boxText, u"Cannot find signals file:\n%1"_s.arg(alpha));

    QCOMPARE(firstSignal(), u"alpha_sig"_s);
    QCOMPARE(window.activeDefinitions(), projectDefinitions());
    QCOMPARE(WindowTitle::shown(&window), title);
}

void TestProjectStartup::unreadableDefinitions()
{
    // A definitions file that exists but cannot be read. Root reads any
    // file whatever its mode, so then a write-only kernel attribute stands in.
    QTemporaryDir root;
    const QString project = root.filePath(u"locked"_s);
    QDir().mkpath(project);
    const QString def = project + u"/dashboard_signals.def"_s;
    if (geteuid() == 0) {
        const QString writeOnly = u"/sys/bus/pci/rescan"_s;
        QFile probe(writeOnly);
        if (!QFileInfo(writeOnly).isFile() || probe.open(QIODevice::ReadOnly))
            QSKIP("no unreadable file is available to root on this machine");
        // A link under the expected name lets the folder pass as a project, so the failure comes
        // from reading the file and not from finding it.
        QVERIFY(QFile::link(writeOnly, def));
    } else {
        writeFile(def, "DASHBOARD_SIGNAL(a, \"A\", RAW)\n");
        // An empty set of permissions takes away every access right, the owner's included.
        QVERIFY(QFile::setPermissions(def, QFileDevice::Permissions()));
    }

    Polaxis window;
    ModalDriver driver;
    // Expected order: the welcome dialog, the chooser, then the message about the failed load.
    driver.expect<ProjectIntroDialog>(pressOpen);
    driver.expect<QFileDialog>(chooseFolder(project));
    QString boxTitle, boxText;
    driver.expect<QMessageBox>(acknowledge(&boxTitle, &boxText));
    window.chooseProjectFolder();

    QVERIFY(driver.done());
    QCOMPARE(boxTitle, u"Signals Definition"_s);
    QCOMPARE(boxText, u"Failed to load:\n%1"_s.arg(def));
    // The folder becomes the project even though its definitions could not be loaded, with its
    // subfolders made and no definitions installed.
    QCOMPARE(window.projectDir(), project);
    QVERIFY(hasSubfolders(project));
    QVERIFY(!projectDefinitions());
    // The two stores differ here: the chooser's remembers a folder only once its definitions load,
    // while the other one has it already.
    QVERIFY(!storedProjectDir(u"Zentrova"_s).isValid());
    QCOMPARE(storedProjectDir(u"YourCompany"_s).toString(), project);
}

void TestProjectStartup::chooserLoopsUntilValidFolder()
{
    QTemporaryDir root;
    const QString alpha = makeProject(root, u"alpha"_s, u"alpha_sig"_s);
    const QString empty = root.filePath(u"empty"_s);
    QDir().mkpath(empty);
    // Points to a valid project. If it were reopened silently, the dialogs queued below would
    // never appear and driver.done() would fail.
    QSettings(u"Zentrova"_s, u"Polaxis"_s).setValue(u"projectDir"_s, alpha);

    Polaxis window;
    ModalDriver driver;
    QString chooserTitle;
    QStringList warnings;
    // Each refusal leads back to the welcome dialog, not straight to the chooser, so a round needs
    // three answers.
    for (int attempt = 0; attempt < 3; ++attempt) {
        driver.expect<ProjectIntroDialog>(pressOpen);
        driver.expect<QFileDialog>(chooseFolder(empty, &chooserTitle));
        // Appends instead of overwriting, so the later comparison also proves that the warning
        // came once per round.
        driver.expect<QMessageBox>([&warnings](QMessageBox *box) {
            warnings << box->windowTitle() + u'|' + box->text();
            box->button(QMessageBox::Ok)->click();
        });
    }
    driver.expect<ProjectIntroDialog>(pressOpen);
    driver.expect<QFileDialog>(chooseFolder(alpha));

    // The remembered folder is forgotten before asking, every start.
    settleProject(window, {});
    QVERIFY(driver.done());
    QCOMPARE(chooserTitle, u"Select Project Folder (contains dashboard_signals.def)"_s);
    QCOMPARE(warnings, QStringList(3, u"Invalid Project|Selected folder does not contain "
                                      "dashboard_signals.def"_s));
    QCOMPARE(window.projectDir(), alpha);
    QCOMPARE(firstSignal(), u"alpha_sig"_s);
    // Written afresh by the successful choice, as the earlier value was dropped at the start.
    QCOMPARE(storedProjectDir(u"Zentrova"_s).toString(), alpha);
    QCOMPARE(WindowTitle::shown(&window), emDashTitle.arg(alpha));
}

void TestProjectStartup::unusableOptionValues_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty --project")
        << QStringList{u"--project"_s, u""_s} << u"The option --project needs a value."_s;
    // Two spaces count as no value, and the message uses the long name although the short one was
    // typed.
    QTest::newRow("blank -d") << QStringList{u"-d"_s, u"  "_s}
                              << u"The option --def needs a value."_s;
    // The equals form gives an empty value without a separate argument and must be refused just
    // the same.
    QTest::newRow("empty --layout")
        << QStringList{u"--layout="_s} << u"The option --layout needs a value."_s;
    QTest::newRow("empty --port") << QStringList{u"--port"_s, u""_s}
                                  << u"The option --port needs a value."_s;
    QTest::newRow("word for --baud")
        << QStringList{u"--baud"_s, u"fast"_s} << u"Invalid baud rate: fast"_s;
}

void TestProjectStartup::unusableOptionValues()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QCommandLineParser parser;
    addStartupOptions(parser);
    // The parser accepts these values; refusing them is the work of startupOptions().
    QVERIFY(parser.parse(QStringList{u"polaxis"_s} + arguments));
    StartupOptions options;
    QString error;
    QVERIFY(!startupOptions(parser, &options, &error));
    QCOMPARE(error, message);
}

void TestProjectStartup::cancelEndsProgram_data()
{
    QTest::addColumn<bool>("cancelChooser");
    QTest::newRow("welcome dialog cancelled") << false;
    QTest::newRow("folder chooser cancelled") << true;
}

void TestProjectStartup::cancelEndsProgram()
{
    QFETCH(bool, cancelChooser);
    // Stored beforehand so that the last check proves it is forgotten even when the user cancels.
    QSettings(u"Zentrova"_s, u"Polaxis"_s).setValue(u"projectDir"_s, u"/somewhere"_s);

    Polaxis window;
    ModalDriver driver;
    if (cancelChooser) {
        driver.expect<ProjectIntroDialog>(pressOpen);
        // After Open, cancelling the chooser ends the program. After New Project it leads back to
        // the welcome dialog, as newProjectFromWelcomeDialog() shows.
        driver.expect<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
    } else {
        driver.expect<ProjectIntroDialog>(pressCancel);
    }
    // main() ends the program at once on this answer, before a --layout
    // or --port could run anything.
    QVERIFY(!settleProject(window, {}));
    QVERIFY(driver.done());
    // Shown only after the answer, yet still visible on the next line, because the close has not
    // been delivered at that point.
    window.show();
    QVERIFY(window.isVisible());
    // The close is queued and happens once the event loop runs.
    QTRY_VERIFY(!window.isVisible());
    QVERIFY(window.projectDir().isEmpty());
    QVERIFY(!storedProjectDir(u"Zentrova"_s).isValid());
}

void TestProjectStartup::newProjectFromWelcomeDialog()
{
    QTemporaryDir root;
    const QString busy = root.filePath(u"busy"_s);
    writeFile(busy + u"/notes.txt"_s, "mine\n");
    const QString fresh = root.filePath(u"fresh"_s);
    QDir().mkpath(fresh);

    Polaxis window;
    // A child of a hidden window is never visible, so the check on the problems notice at the end
    // means something only with the window shown.
    window.show();
    ModalDriver driver;
    QString chooserTitle;
    QString warning;
    const auto pressNewProject = [](ProjectIntroDialog *dialog) {
        // Found by object name, since it is not one of the standard buttons that pressOpen() and
        // pressCancel() use.
        dialog->findChild<QPushButton *>(u"newProjectButton"_s)->click();
    };
    // A folder with files in it is refused, back to the welcome dialog; a
    // cancelled chooser goes back there too; an empty folder becomes the
    // project.
    driver.expect<ProjectIntroDialog>(pressNewProject);
    driver.expect<QFileDialog>(chooseFolder(busy, &chooserTitle));
    driver.expect<QMessageBox>([&warning](QMessageBox *box) {
        warning = box->windowTitle() + u'|' + box->text();
        box->button(QMessageBox::Ok)->click();
    });
    driver.expect<ProjectIntroDialog>(pressNewProject);
    driver.expect<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
    driver.expect<ProjectIntroDialog>(pressNewProject);
    driver.expect<QFileDialog>(chooseFolder(fresh));

    QVERIFY(settleProject(window, {}));
    QVERIFY(driver.done());
    QCOMPARE(chooserTitle, u"New Project Folder (empty or new)"_s);
    QCOMPARE(warning, u"New Project|Choose an empty folder or make a new one; this one is not "
                      "empty:\n%1"_s.arg(busy));
    // The refused folder must hold exactly what it held before: no definitions file and no
    // subfolders.
    QCOMPARE(QDir(busy).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{u"notes.txt"_s});

    QCOMPARE(window.projectDir(), fresh);
    QVERIFY(hasSubfolders(fresh));
    QFile definitions(fresh + u"/dashboard_signals.def"_s);
    QVERIFY(definitions.open(QIODevice::ReadOnly));
    // Compared byte for byte, so the file written to disk must be the unaltered template.
    QCOMPARE(definitions.readAll(), ProjectTemplate::definitions());
    QCOMPARE(firstSignal(), u"temperature"_s);
    QCOMPARE(WindowTitle::shown(&window), emDashTitle.arg(fresh));
    QCOMPARE(storedProjectDir(u"Zentrova"_s).toString(), fresh);
    // It opens without a word about its definitions.
    QVERIFY(!window.statusBar()->findChild<DefinitionsProblems *>()->isVisible());
    QVERIFY(projectDefinitions()->ignoredLines().isEmpty());
}

// The template's definitions, simulated on a pseudo-terminal, reach the
// dashboard of the project made from it.
void TestProjectStartup::newProjectIsDrivenBySimulator()
{
    QTemporaryDir root;
    const QString dir = root.filePath(u"board"_s);
    QString error;
    // The folder does not exist yet; create() has to make it as well as its contents.
    QVERIFY2(ProjectTemplate::create(dir, &error), qPrintable(error));

    QProcess sim;
    sim.start(QStringLiteral(POLAXIS_SIM),
              {u"--defs"_s, dir + u"/dashboard_signals.def"_s, u"--pty"_s, u"--rate"_s, u"200"_s});
    // The simulator's first output line names its terminal, for example "/dev/pts/5", and nothing
    // can connect before it has arrived.
    QVERIFY(sim.waitForReadyRead(10000));
    const QString port = QString::fromLocal8Bit(sim.readLine()).trimmed();
    QVERIFY2(port.startsWith(u"/dev/"), qPrintable(port));

    Polaxis window;
    window.show();
    // The definitions are loaded before the connection opens, so the first lines received already
    // meet a known signal.
    QVERIFY(window.applyProjectFolder(dir));
    window.connectTo(port, 0);
    // Raw tenths of a degree in the board's plausible range.
    QTRY_VERIFY_WITH_TIMEOUT(window.latestValues().contains(u"temperature"_s), 10000);
    const double raw = window.latestValues().value(u"temperature"_s);
    // The limits are raw values: 150 is 15.0 degrees and 1100 is 110.0.
    QVERIFY2(raw >= 150 && raw <= 1100, qPrintable(QString::number(raw)));
    // An exact list, so a value under any other name fails the test.
    QCOMPARE(window.latestValues().keys(), QStringList{u"temperature"_s});
    sim.terminate();
    QVERIFY(sim.waitForFinished(10000));
}

void TestProjectStartup::definitionsProblemsInStatusBar_data()
{
    QTest::addColumn<QByteArray>("definitions");
    QTest::addColumn<QString>("shown"); // empty: nothing shown
    QTest::addColumn<QStringList>("list");

    QTest::newRow("three problems")
        << QByteArray("#pragma once\n// engine\nDASHBOARD_SIGNAL(rpm, \"Speed\", RAW)\n"
                      "DASHBORD_SIGNAL(oil, \"Oil\", RAW)\n"
                      "DASHBOARD_SIGNAL(fan \"Fan\", RAW)\n"
                      "DASHBOARD_MAPPING(M, 1e3, 2)\n")
        << u"dashboard_signals.def: 3 lines declare nothing; line 4: unknown macro DASHBORD_SIGNAL"_s
        << QStringList{u"line 4: unknown macro DASHBORD_SIGNAL"_s,
                       u"    DASHBORD_SIGNAL(oil, \"Oil\", RAW)"_s,
                       u"line 5: missing comma"_s,
                       u"    DASHBOARD_SIGNAL(fan \"Fan\", RAW)"_s,
                       u"line 6: offset is not a number: 1e3"_s,
                       u"    DASHBOARD_MAPPING(M, 1e3, 2)"_s};
    // Checks the singular wording, "1 line declares", and an opening parenthesis still unclosed at
    // the end of its line.
    QTest::newRow("one problem")
        << QByteArray("DASHBOARD_SIGNAL(rpm, \"Speed\", RAW)\nDASHBOARD_STATE(G, S, \"x\"\n")
        << u"dashboard_signals.def: 1 line declares nothing; line 2: unclosed parenthesis"_s
        << QStringList{u"line 2: unclosed parenthesis"_s, u"    DASHBOARD_STATE(G, S, \"x\""_s};
    // A file kept as a C header says nothing wrong with its directives.
    QTest::newRow("clean header") << QByteArray("#pragma once\n#include \"t.h\"\n"
                                                "DASHBOARD_SIGNAL(rpm, \"Speed\", RAW)\n")
                                  << QString() << QStringList();
}

void TestProjectStartup::definitionsProblemsInStatusBar()
{
    QFETCH(QByteArray, definitions);
    QFETCH(QString, shown);
    QFETCH(QStringList, list);
    QTemporaryDir root;
    writeFile(root.filePath(u"p/dashboard_signals.def"_s), definitions);

    Polaxis window;
    // Needed for isVisible() below, which is false for a child of a hidden window whatever its own
    // state.
    window.show();
    QVERIFY(window.applyProjectFolder(root.filePath(u"p"_s)));
    auto *problems = window.statusBar()->findChild<DefinitionsProblems *>();
    QVERIFY(problems);
    QCOMPARE(problems->isVisible(), !shown.isEmpty());
    if (shown.isEmpty())
        return;
    QCOMPARE(problems->text(), shown);
    // The skipped lines stay skipped.
    QCOMPARE(projectDefinitions()->signalList().size(), 1);

    // One click away: the whole list.
    QString listed;
    QString title;
    // Set up before the click, because the dialog may already be running its own event loop when
    // mouseClick() would return. The handler copies the texts and then closes the dialog.
    whenShown<QDialog>([&](QDialog *dialog) {
        title = dialog->windowTitle();
        listed = dialog->findChild<QPlainTextEdit *>()->toPlainText();
        dialog->reject();
    });
    QTest::mouseClick(problems, Qt::LeftButton);
    // Waits, as the dialog may also open only after the click has returned.
    QTRY_VERIFY(!listed.isEmpty());
    QCOMPARE(title, u"Signals Definition"_s);
    // The dialog repeats the status bar text, then a blank line, then the reasons and source lines
    // in file order.
    QCOMPARE(listed, shown + u"\n\n"_s + list.join(u'\n'));

    // Definitions loaded later without problems take the notice away.
    writeFile(root.filePath(u"p/clean.def"_s), "DASHBOARD_SIGNAL(rpm, \"Speed\", RAW)\n");
    // Another file in the same folder replaces the faulty one, and the same notice widget has to
    // hide itself.
    QVERIFY(window.loadSignalDefinitions(root.filePath(u"p/clean.def"_s)));
    QVERIFY(!problems->isVisible());
}

// Creates the QApplication that the widgets need. The moc file is included afterwards because a
// Q_OBJECT class declared in a .cpp file needs its generated code in the same source.
QTEST_MAIN(TestProjectStartup)
#include "tst_projectstartup.moc"
