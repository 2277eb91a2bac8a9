// The toolbar rows of the real window on a real X server: at the size the
// window opens with, and narrower down to 1024 pixels, every control is on
// its row, none behind the row's overflow arrow or cut off at its end.
#include "app/polaxis.h"
#include "common/ptypair.h"
#include "serial/serialmanager.h"
#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"
#include "windowfixture.h"

#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

using namespace Qt::StringLiterals;

class TestWindowToolbars : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyControlShows_data();
    void everyControlShows();

private:
    QTemporaryDir m_dir;
    QString m_project;
};

void TestWindowToolbars::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_project = writeProject(m_dir, "DASHBOARD_SIGNAL(rpm, \"Engine speed\", RAW)\n");
    QVERIFY(!m_project.isEmpty());
}

void TestWindowToolbars::everyControlShows_data()
{
    QTest::addColumn<int>("width"); // 0: as the window opens
    QTest::addColumn<bool>("connected"); // Connect then reads Disconnect
    QTest::newRow("as opened") << 0 << false;
    QTest::newRow("1280") << 1280 << false;
    QTest::newRow("1100") << 1100 << false;
    QTest::newRow("1024") << 1024 << false;
    QTest::newRow("1024, connected") << 1024 << true;
}

void TestWindowToolbars::everyControlShows()
{
    QFETCH(int, width);
    QFETCH(bool, connected);
    installProjectDefinitions(nullptr);
    PtyPair pty;
    QVERIFY(pty.isValid());
    Polaxis window;
    QVERIFY(window.applyProjectFolder(m_project));
    if (connected) {
        window.connectTo(pty.devicePath(), 0);
        QVERIFY(window.serial()->isOpen());
    }
    if (width > 0)
        window.resize(width, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (width == 0) {
        // Where the screen has room for it, the window opens at least this
        // wide, and within the screen.
        const QRect available = window.screen()->availableGeometry();
        QVERIFY(available.width() >= 1140);
        QVERIFY2(window.width() >= 1024, qPrintable(QString::number(window.width())));
        QVERIFY(window.frameGeometry().width() <= available.width());
        QVERIFY(window.frameGeometry().height() <= available.height());
    } else {
        QTRY_COMPARE(window.width(), width);
    }
    const QList<QToolBar *> toolbars = window.findChildren<QToolBar *>();
    QCOMPARE(toolbars.size(), 3);
    for (QToolBar *toolbar : toolbars) {
        const QString name = toolbar->objectName();
        auto *overflow = toolbar->findChild<QWidget *>(u"qt_toolbar_ext_button"_s);
        QVERIFY2(!overflow || !overflow->isVisible(),
                 qPrintable(u"%1 overflows: %2 wide, needs %3"_s.arg(name)
                                .arg(toolbar->width())
                                .arg(toolbar->sizeHint().width())));
        const QList<QAction *> actions = toolbar->actions();
        for (QAction *action : actions) {
            if (action->isSeparator())
                continue;
            QWidget *shown = toolbar->widgetForAction(action);
            QVERIFY2(shown && shown->isVisible(), qPrintable(name + u": "_s + action->text()));
            QVERIFY2(toolbar->rect().contains(shown->geometry()),
                     qPrintable(name + u": "_s + action->text()));
        }
    }
}

QTEST_MAIN(TestWindowToolbars)
#include "tst_windowtoolbars.moc"
