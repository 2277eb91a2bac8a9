/*
 * Drives LayoutController through its real save and load dialogs and checks the file, the scene
 * and the window it leaves behind. Since a modal dialog blocks the call that opens it, every
 * dialog test first arms a whenShown() handler, then calls saveLayout() or loadLayout(); the
 * handler fills Seen records that are compared once the call returns. The timing and filled-window
 * tests skip the dialogs by writing a LayoutDocument and calling loadLayoutFile(). Each test gets
 * a new window and scene, and the layouts folder is removed after it, so only the registered
 * widget types and the temporary project directory carry over.
 */
#include "app/layoutcontroller.h"

#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"
#include "canvas/scenelayout.h"
#include "common/filesizelimit.h"
#include "common/modaldriver.h"
#include "common/probewidget.h"
#include "layout/layoutfile.h"
#include "widgets/dashboardwidgetfactory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

// What the user saw of a file dialog or a message box.
struct Seen
{
    QString title;
    QString text;   // message text, or the dialog's preselected file
    QString detail; // a message box's informative text
    QString directory;
    QStringList filters;
};

class TestLayoutController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void roundTripReproducesTheDashboard();
    void saveRenumbersStably();
    void saveCancelledWritesNothing();
    void saveGivesABareNameTheSuffix_data();
    void saveGivesABareNameTheSuffix();
    void failedSaveKeepsTheOldFile();
    void loadFailures_data();
    void loadFailures();
    void loadSkipsUnknownTypesAndDefaultsMissingKeys();
    void loadWithoutWindowKeysKeepsTheWindow();
    void loadTakesTheSceneMode();
    void largeLayoutsTakeLinearTime();
    void loadKeepsAFilledWindowFilled_data();
    void loadKeepsAFilledWindowFilled();

private:
    // Answers the next file dialog with path (empty: cancel), confirming an
    // overwrite, then arms a collector for the message box that may follow.
    void answerFileDialog(const QString &path, Seen *dialog, Seen *message = nullptr);
    // Returns a borrowed pointer: the scene owns the item, and a successful load replaces the
    // scene's items, so the pointer must not be used after one.
    DashboardItem *add(const QString &type, QPointF pos, QSizeF size, qreal z);
    void writeFile(const QString &path, const QByteArray &content);
    // Not created up front: writeFile(), a save or an explicit mkpath() makes it, and cleanup()
    // removes it again.
    QString layouts() const { return project.path() + u"/layouts"_s; }

    QTemporaryDir project;
    std::unique_ptr<QMainWindow> window;
    DesignScene *scene = nullptr;
    // The handler still waiting for a message box, or null. A handler clears it when it runs, so
    // cleanup() deletes only one that never fired.
    ModalDriver *messageWatcher = nullptr;
};

void TestLayoutController::initTestCase()
{
    // Sends QStandardPaths locations to test directories, so that a run leaves the user's own
    // settings and data alone.
    QStandardPaths::setTestModeEnabled(true);
    auto &factory = DashboardWidgetFactory::instance();
    factory.registerType(
        u"Probe"_s, [] { return new ProbeWidget(ProbeWidget::Single); }, QIcon());
    factory.registerType(
        u"MultiProbe"_s, [] { return new ProbeWidget(ProbeWidget::Multi); }, QIcon());
    factory.registerType(
        u"PlainProbe"_s,
        [] {
            auto *widget = new ProbeWidget(ProbeWidget::Plain);
            // A distinctive height that is no multiple of ten: the mixed-file test gives this type
            // a height of 0 and expects 130, which is 123 taken up to the next ten.
            widget->hint = QSize(40, 123);
            return widget;
        },
        QIcon());
}

void TestLayoutController::init()
{
    window = std::make_unique<QMainWindow>();
    auto *toolbar = window->addToolBar(u"Controls"_s);
    // saveState() and restoreState() identify tool bars by object name; without one the hidden
    // state could not survive a round trip.
    toolbar->setObjectName(u"tb_controls"_s);
    // A child of the window, so resetting the window in cleanup() destroys the scene and its items
    // too.
    scene = new DesignScene(window.get());
    window->resize(640, 480);
    window->show();
    // Geometry and window state are only dependable once the window is really on screen, and
    // several tests compare them.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestLayoutController::cleanup()
{
    // A test that expected no message box, or failed before one came, leaves its handler armed; it
    // holds references to that test's locals and must not live on into the next test.
    delete messageWatcher;
    messageWatcher = nullptr;
    window.reset();
    QDir(layouts()).removeRecursively();
}

// Only arms the handler and returns at once, so it must come before the call that opens the
// dialog, and dialog and message must outlive that call. Each call answers one dialog; a second
// load needs a second call.
void TestLayoutController::answerFileDialog(const QString &path, Seen *dialog, Seen *message)
{
    whenShown<QFileDialog>([this, path, dialog, message](QFileDialog *fileDialog) {
        dialog->title = fileDialog->windowTitle();
        dialog->directory = fileDialog->directory().absolutePath();
        dialog->filters = fileDialog->nameFilters();
        // value(0) yields an empty string when nothing is preselected, where at(0) would assert.
        dialog->text = fileDialog->selectedFiles().value(0);
        if (path.isEmpty()) {
            fileDialog->reject();
            return;
        }
        // The overwrite question opens inside accept() below and blocks it, so its answer has to
        // be armed beforehand.
        if (QFile::exists(path) && fileDialog->acceptMode() == QFileDialog::AcceptSave) {
            whenShown<QMessageBox>([](QMessageBox *box) {
                QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
            });
        }
        chooseFile(fileDialog, path);
        // accept() is protected in QFileDialog but public in QDialog; the cast makes it callable,
        // and virtual dispatch still reaches the override with its file checks.
        static_cast<QDialog *>(fileDialog)->accept(); // QFileDialog::accept, as OK does
        // Armed only after accept() has returned, so that this collector gets the controller's own
        // message and not the overwrite question.
        if (message) {
            messageWatcher = whenShown<QMessageBox>([this, message](QMessageBox *box) {
                messageWatcher = nullptr;
                message->title = box->windowTitle();
                message->text = box->text();
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
            });
        }
    });
}

// The type must be one that initTestCase() registered. The item is put in the scene before its
// position, size and z-value are set, and the scene takes ownership of it.
DashboardItem *TestLayoutController::add(const QString &type, QPointF pos, QSizeF size, qreal z)
{
    auto *item = new DashboardItem(DashboardWidgetFactory::instance().create(type));
    scene->addItem(item);
    item->setPos(pos);
    item->setSize(size);
    item->setZValue(z);
    return item;
}

void TestLayoutController::writeFile(const QString &path, const QByteArray &content)
{
    // The folder is missing at the start of each test, and QFile does not create parent
    // directories.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed QVERIFY here returns from this helper only; the test is marked as failed but its
    // remaining lines still run.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void TestLayoutController::roundTripReproducesTheDashboard()
{
    // The z-values 5, -1 and 2 are neither consecutive nor in the order of adding, so saving has
    // to renumber them: sorted as -1, 2, 5 they become 0, 1, 2.
    DashboardItem *single = add(u"Probe"_s, {100, 100}, {250, 250}, 5);
    single->dashboardWidget()->setSignalNames({u"speed : Vehicle speed"_s});
    static_cast<ProbeWidget *>(single->dashboardWidget())->caption = u"Speed"_s;
    DashboardItem *multi = add(u"MultiProbe"_s, {-30, 47}, {300, 120}, -1);
    multi->dashboardWidget()->setSignalNames({u"rpm"_s, u"boost"_s});
    DashboardItem *tall = add(u"PlainProbe"_s, {400, 10}, {80, 130}, 2);
    // Hidden before saving so that the stored window state differs from the one the window has
    // when the file is loaded.
    window->findChild<QToolBar *>()->hide();

    const QString path = layouts() + u"/bench.json"_s;
    Seen dialog;
    answerFileDialog(path, &dialog);
    LayoutController(window.get(), scene).saveLayout(project.path());
    QCOMPARE(dialog.title, u"Save Layout"_s);
    QCOMPARE(dialog.text, layouts() + u"/layout.json"_s);
    QCOMPARE(dialog.filters, QStringList{u"Layouts (*.json)"_s});
    // Saving renumbers the items in the live scene too, not just in the file.
    QCOMPARE(QList<qreal>({single->zValue(), multi->zValue(), tall->zValue()}),
             QList<qreal>({2, 0, 1}));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray items = root.value(u"items").toArray();
    // The file lists the topmost item first, the same order that dashboardItems() returns.
    QStringList typesTopFirst;
    QList<double> zs;
    for (const QJsonValue &item : items) {
        typesTopFirst.append(item[u"type"].toString());
        zs.append(item[u"z"].toDouble());
    }
    QCOMPARE(typesTopFirst, (QStringList{u"Probe"_s, u"PlainProbe"_s, u"MultiProbe"_s}));
    QCOMPARE(zs, (QList<double>{2, 1, 0}));

    // Replace the dashboard, show the tool bar again, then load.
    delete single;
    delete multi;
    // The tall item was left in place, so the scene now holds two items that are not to survive
    // the load; were they kept, five would be counted below instead of three.
    add(u"Probe"_s, {0, 0}, {100, 100}, 0);
    window->findChild<QToolBar *>()->show();
    Seen openDialog;
    answerFileDialog(path, &openDialog);
    LayoutController(window.get(), scene).loadLayout(project.path());
    QCOMPARE(openDialog.title, u"Load Layout"_s);
    QCOMPARE(openDialog.directory, layouts());
    QCOMPARE(openDialog.filters, QStringList{u"Layouts (*.json)"_s});

    // Topmost first, so indexes 0, 1 and 2 are the former single, tall and multi items.
    const QList<DashboardItem *> loaded = scene->dashboardItems();
    QCOMPARE(loaded.size(), 3);
    auto *probe = static_cast<ProbeWidget *>(loaded.at(0)->dashboardWidget());
    QCOMPARE(probe->typeName(), u"Probe"_s);
    QCOMPARE(probe->signalNames(), QStringList{u"speed : Vehicle speed"_s});
    QCOMPARE(probe->caption, u"Speed"_s);
    QCOMPARE(loaded.at(0)->pos(), QPointF(100, 100));
    QCOMPARE(loaded.at(0)->itemSize(), QSizeF(250, 250));
    QCOMPARE(loaded.at(0)->zValue(), 2.0);
    QCOMPARE(loaded.at(1)->dashboardWidget()->typeName(), u"PlainProbe"_s);
    QCOMPARE(loaded.at(1)->itemSize(), QSizeF(80, 130));
    QCOMPARE(loaded.at(2)->dashboardWidget()->signalNames(), (QStringList{u"rpm"_s, u"boost"_s}));
    QCOMPARE(loaded.at(2)->pos(), QPointF(-30, 47));
    QCOMPARE(loaded.at(2)->itemSize(), QSizeF(300, 120));
    QCOMPARE(loaded.at(2)->zValue(), 0.0);
    // The tool bar was shown again just before the load, so only the window state from the file
    // can have hidden it.
    QVERIFY(window->findChild<QToolBar *>()->isHidden());
}

void TestLayoutController::saveRenumbersStably()
{
    // Equal z-values: the later added item is stacked above.
    DashboardItem *a = add(u"Probe"_s, {0, 0}, {100, 100}, 3);
    DashboardItem *b = add(u"Probe"_s, {0, 0}, {100, 100}, 3);
    DashboardItem *c = add(u"Probe"_s, {0, 0}, {100, 100}, -7.5);
    QCOMPARE(scene->dashboardItems(), (QList<DashboardItem *>{b, a, c}));
    // From the bottom up the order is c at -7.5, then a and b, both at 3 with the earlier one
    // lower, which gives 0, 1 and 2. A sort that did not keep ties in order could swap a and b on
    // screen.
    SceneLayout::normalizeZOrder(scene);
    QCOMPARE(QList<qreal>({a->zValue(), b->zValue(), c->zValue()}), QList<qreal>({1, 2, 0}));
    QCOMPARE(scene->dashboardItems(), (QList<DashboardItem *>{b, a, c}));
}

void TestLayoutController::saveCancelledWritesNothing()
{
    DashboardItem *item = add(u"Probe"_s, {0, 0}, {100, 100}, 4);
    Seen dialog;
    // An empty path makes the handler reject the dialog.
    answerFileDialog(QString(), &dialog);
    LayoutController(window.get(), scene).saveLayout(project.path());
    QCOMPARE(dialog.title, u"Save Layout"_s);
    // The layouts folder is made and the z-values renumbered, nothing written.
    QVERIFY(QFileInfo(layouts()).isDir());
    QVERIFY(QDir(layouts()).isEmpty());
    // As the only item it is also the lowest, so its z-value goes from 4 to 0 although the save
    // was cancelled.
    QCOMPARE(item->zValue(), 0.0);
}

void TestLayoutController::saveGivesABareNameTheSuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("exists");

    QTest::newRow("bare name") << u"bench"_s << false;
    // The name typed has no suffix but the file on disk does, so the file dialog's own check for
    // an existing file would not see the clash.
    QTest::newRow("bare name of an existing layout") << u"bench"_s << true;
    QTest::newRow("name with the suffix") << u"bench.json"_s << false;
}

// Load Layout lists only files ending in ".json".
void TestLayoutController::saveGivesABareNameTheSuffix()
{
    QFETCH(QString, typed);
    QFETCH(bool, exists);
    const QString path = layouts() + u"/bench.json"_s;
    if (exists)
        writeFile(path, "{}");
    add(u"Probe"_s, {0, 0}, {100, 100}, 0);

    QString question;
    // answerFileDialog() does not fit here: it looks for the path exactly as typed, so for "bench"
    // it would find no file and arm no answer. This handler arms one in each row and notes the
    // question's text.
    whenShown<QFileDialog>([&](QFileDialog *fileDialog) {
        // Armed before accept(), so it catches the question whether it comes from the file dialog
        // or from the controller afterwards.
        messageWatcher = whenShown<QMessageBox>([&](QMessageBox *box) {
            messageWatcher = nullptr;
            question = box->text();
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        });
        chooseFile(fileDialog, layouts() + u"/"_s + typed);
        static_cast<QDialog *>(fileDialog)->accept(); // QFileDialog::accept, as OK does
    });
    QVERIFY(LayoutController(window.get(), scene).saveLayout(project.path()));

    // One file exactly: a save under the bare name would show up as an extra "bench" entry.
    QCOMPARE(QDir(layouts()).entryList(QDir::Files), QStringList{u"bench.json"_s});
    LayoutDocument document;
    QCOMPARE(LayoutFile::read(path, &document), LayoutFile::ReadStatus::Ok);
    // The existing layout was written as "{}", so finding one item shows that it was really
    // replaced.
    QCOMPARE(document.items.size(), 1);
    // Replacing a layout is asked for, whatever name was typed.
    QCOMPARE(question.contains(u"bench.json"_s), exists);
}

void TestLayoutController::failedSaveKeepsTheOldFile()
{
    const QString path = layouts() + u"/layout.json"_s;
    const QByteArray old = "{\"items\": []}";
    writeFile(path, old);
    // Thirty items make the new layout far longer than the 100 bytes that the limit below lets
    // through.
    for (int i = 0; i < 30; ++i)
        add(u"Probe"_s, {10.0 * i, 0}, {100, 100}, i);

    Seen dialog, message;
    {
        // The enclosing braces end the limit before the checks, so that it covers the save and
        // nothing after it.
        FileSizeLimit fullDisk(100);
        // Without an active limit the save would succeed and the test would wait for an error that
        // cannot come.
        QVERIFY(fullDisk.isActive());
        // The file exists, so two boxes follow: the overwrite question, answered with Yes, and
        // then the error, which goes into message.
        answerFileDialog(path, &dialog, &message);
        LayoutController(window.get(), scene).saveLayout(project.path());
    }
    QCOMPARE(message.title, u"Error"_s);
    QCOMPARE(message.text, u"Could not save layout."_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    // A partly written temporary file left beside the old layout would appear in this list.
    QCOMPARE(QDir(layouts()).entryList(QDir::Files), QStringList{u"layout.json"_s});
}

void TestLayoutController::loadFailures_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("vanishes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail"); // below the message: the file and where it broke

    // Empty content stands for cancelling: no file is written and the dialog is rejected. The
    // empty message means that no box is expected.
    QTest::newRow("cancelled") << QByteArray() << false << QString() << QString();
    QTest::newRow("file vanished")
        << QByteArray("{}") << true << u"Could not load layout."_s << QString();
    QTest::newRow("array") << QByteArray("[]") << false << u"Invalid layout format."_s
                           << u"bad.json: the top level is an array, not an object"_s;
    QTest::newRow("unparsable") << QByteArray("{\n  \"items\": [\n") << false
                                << u"Invalid layout format."_s
                                << u"bad.json: line 3, column 1: unterminated array"_s;
}

void TestLayoutController::loadFailures()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, vanishes);
    QFETCH(QString, message);
    QFETCH(QString, detail);

    // Stands for the dashboard in use: a failed or cancelled load must leave this very item in the
    // scene, unmoved.
    DashboardItem *item = add(u"Probe"_s, {20, 30}, {100, 100}, 1);
    const QString path = layouts() + u"/bad.json"_s;
    if (!content.isEmpty())
        writeFile(path, content);

    Seen dialog, box;
    whenShown<QFileDialog>([&](QFileDialog *fileDialog) {
        dialog.title = fileDialog->windowTitle();
        if (content.isEmpty()) {
            fileDialog->reject();
            return;
        }
        chooseFile(fileDialog, path);
        static_cast<QDialog *>(fileDialog)->accept(); // QFileDialog::accept, as OK does
        // Removed after the dialog has accepted the file but before loadLayout() gets control
        // back, so the controller is handed a path that no longer opens.
        if (vanishes)
            QFile::remove(path);
        messageWatcher = whenShown<QMessageBox>([&](QMessageBox *shown) {
            messageWatcher = nullptr;
            box.title = shown->windowTitle();
            box.text = shown->text();
            box.detail = shown->informativeText();
            QTest::mouseClick(shown->button(QMessageBox::Ok), Qt::LeftButton);
        });
    });
    LayoutController(window.get(), scene).loadLayout(project.path());

    QCOMPARE(dialog.title, u"Load Layout"_s);
    // After a cancel no handler fills box, so its empty strings equal the row's empty columns.
    QCOMPARE(box.text, message);
    QCOMPARE(box.detail, detail);
    if (!message.isEmpty())
        QCOMPARE(box.title, u"Error"_s);
    QCOMPARE(scene->dashboardItems(), QList<DashboardItem *>{item});
    QCOMPARE(item->pos(), QPointF(20, 30));
}

void TestLayoutController::loadSkipsUnknownTypesAndDefaultsMissingKeys()
{
    const QString path = layouts() + u"/mixed.json"_s;
    // Three of the six entries are to be skipped: "Clock" is not registered here, "probe" differs
    // from "Probe" in case, and 5 is not an object. The other three leave out keys or give values
    // out of range.
    writeFile(path, R"({"items": [
        {"type": "Clock", "x": 10, "y": 10, "width": 100, "height": 100},
        {"type": "probe"},
        5,
        {"type": "PlainProbe", "x": 13, "y": 27, "width": 95, "height": 0, "z": 4},
        {"type": "Probe", "signals": ["speed", 5]},
        {"type": "Probe", "width": 1e300, "height": 3e9, "z": -1}
    ]})");
    add(u"Probe"_s, {0, 0}, {100, 100}, 0);

    Seen dialog, message;
    // A message collector is armed although none should be needed: if a box did appear, it would
    // be closed and its text would fail the check below instead of blocking the test.
    answerFileDialog(path, &dialog, &message);
    LayoutController(window.get(), scene).loadLayout(project.path());
    QVERIFY(message.text.isEmpty());

    const QList<DashboardItem *> loaded = scene->dashboardItems();
    QCOMPARE(loaded.size(), 3);
    QCOMPARE(loaded.at(0)->dashboardWidget()->typeName(), u"PlainProbe"_s);
    QCOMPARE(loaded.at(0)->pos(), QPointF(13, 27)); // not snapped
    // Sizes do go to the grid, unlike the position: the width 95 becomes 100, and the height 0
    // gives way to the widget's hint of 123, taken up to 130.
    QCOMPARE(loaded.at(0)->itemSize(), QSizeF(100, 130));
    QCOMPARE(loaded.at(0)->zValue(), 4.0);
    QCOMPARE(loaded.at(1)->pos(), QPointF(0, 0));
    // This entry has neither position, size nor z-value, so it shows the defaults: the origin, 80
    // by 60 and z 0.
    QCOMPARE(loaded.at(1)->itemSize(), QSizeF(80, 60));
    QCOMPARE(loaded.at(1)->zValue(), 0.0);
    // A signal name that is not a string is turned into text, not dropped.
    QCOMPARE(loaded.at(1)->dashboardWidget()->signalNames(), (QStringList{u"speed"_s, u"5"_s}));
    // Sizes beyond what a widget can take stop at the largest one on the
    // grid; the widget is no larger than the screens show.
    QCOMPARE(loaded.at(2)->itemSize(), QSizeF(16777210, 16777210));
    QCOMPARE(loaded.at(2)->dashboardWidget()->size(), DashboardItem::shownSizeLimit().toSize());
}

void TestLayoutController::loadWithoutWindowKeysKeepsTheWindow()
{
    const QString path = layouts() + u"/items.json"_s;
    writeFile(path, R"({"items": []})");
    // Hiding the tool bar takes the window out of its initial state, so a load that reset the
    // state would be noticed.
    window->findChild<QToolBar *>()->hide();
    // Taken after the tool bar is hidden, so that the load is the only thing that could change
    // these bytes.
    const QByteArray geometry = window->saveGeometry();
    const QByteArray state = window->saveState(0);

    Seen dialog;
    answerFileDialog(path, &dialog);
    LayoutController(window.get(), scene).loadLayout(project.path());
    QCOMPARE(window->saveGeometry(), geometry);
    QCOMPARE(window->saveState(0), state);
    QVERIFY(!window->isFullScreen());
    QVERIFY(!window->isMaximized());

    // The flags have to work without any stored geometry, and with both set the window must end up
    // full screen.
    writeFile(path, R"({"items": [], "isFullScreen": true, "isMaximized": true})");
    answerFileDialog(path, &dialog);
    LayoutController(window.get(), scene).loadLayout(project.path());
    QVERIFY(window->isFullScreen());
}

void TestLayoutController::loadTakesTheSceneMode()
{
    const QString path = layouts() + u"/two.json"_s;
    writeFile(path, R"({"items": [{"type": "Probe", "width": 100, "height": 100}]})");
    // The mode is set before each load, so the new items have to take it from the scene as they
    // are added. The second pass also replaces the item of the first.
    for (bool design : {false, true}) {
        scene->applyDesignMode(design);
        Seen dialog;
        answerFileDialog(path, &dialog);
        LayoutController(window.get(), scene).loadLayout(project.path());
        const QList<DashboardItem *> loaded = scene->dashboardItems();
        QCOMPARE(loaded.size(), 1);
        QCOMPARE(loaded.at(0)->isDesignMode(), design);
        // Relies on the order of the item's children: the one at index 1 is shown in design mode
        // only.
        QCOMPARE(loaded.at(0)->childItems().at(1)->isVisible(), design);
    }
    // Switching off and on again checks that loaded items also follow later changes, not just the
    // mode they were loaded in.
    scene->applyDesignMode(false);
    scene->applyDesignMode(true);
    QVERIFY(scene->dashboardItems().at(0)->childItems().at(1)->isVisible());
}

// Loading a layout and switching design mode on it cost the same per item for
// a small and a six times larger dashboard. The bound is three times what
// linear growth takes, and half of what work growing with the square of the
// items takes: a machine's speed and load change both sizes alike.
void TestLayoutController::largeLayoutsTakeLinearTime()
{
    // Returns the elapsed nanoseconds, or -1 if the file could not be written or the scene ends
    // with the wrong number of items, so that a load that fails quickly does not pass for a fast
    // one.
    const auto timed = [this](int count) {
        LayoutDocument document;
        for (int i = 0; i < count; ++i) {
            LayoutItemRecord item;
            item.type = u"Probe"_s;
            // Rows of forty items that touch but do not overlap: item 41 lands at x 100, y 70.
            item.x = 100 * (i % 40);
            item.y = 70 * (i / 40);
            item.width = 100;
            item.height = 70;
            item.z = i;
            document.items.append(item);
        }
        const QString path = layouts() + u"/large.json"_s;
        QDir().mkpath(layouts());
        if (!LayoutFile::write(path, document))
            return qint64(-1);
        // Started after the file is written, so that only the load and the two mode switches are
        // measured. Any run after the first also includes clearing the items of the run before.
        QElapsedTimer clock;
        clock.start();
        LayoutController(window.get(), scene).loadLayoutFile(path);
        scene->applyDesignMode(true);
        scene->applyDesignMode(false);
        const qint64 elapsed = clock.nsecsElapsed();
        return scene->dashboardItems().size() == count ? elapsed : qint64(-1);
    };
    // The best of a few runs of each size: a busy moment of the machine
    // would otherwise skew the ratio either way.
    const auto best = [&timed](int count) {
        // Starts at the largest value so that the first run always replaces it.
        qint64 result = std::numeric_limits<qint64>::max();
        for (int run = 0; run < 3; ++run) {
            const qint64 elapsed = timed(count);
            // A failure is passed on at once; qMin() would otherwise return the -1 as if it were
            // the best time.
            if (elapsed < 0)
                return elapsed;
            result = qMin(result, elapsed);
        }
        return result;
    };
    const qint64 small = best(500);
    QVERIFY(small >= 0);
    const qint64 large = best(3000);
    QVERIFY(large >= 0);
    // Six times the items take 6 times as long if growth is linear and 36 times if it is
    // quadratic; 18 lies between. If 500 items take 10 ms, 3000 must stay under 180 ms.
    QVERIFY2(
        large < 18 * small,
        qPrintable(
            u"%1 ms for 3000 items, %2 ms for 500"_s.arg(large / 1000000).arg(small / 1000000)));
}

void TestLayoutController::loadKeepsAFilledWindowFilled_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::newRow("maximised") << false;
    QTest::newRow("full screen") << true;
}

// A layout saved from a maximised or full-screen window, loaded while the
// window is so again: its stored normal geometry must not shrink the window's
// content inside the filled frame.
void TestLayoutController::loadKeepsAFilledWindowFilled()
{
    QFETCH(bool, fullScreen);
    // Taken before the window is filled; it is both the sign that the change has happened and the
    // geometry expected at the end.
    const QRect normal = window->geometry();
    if (fullScreen)
        window->showFullScreen();
    else
        window->showMaximized();
    // The window system may apply the new state later, so the test waits for the geometry to
    // change before recording it.
    QTRY_VERIFY(window->geometry() != normal);
    const QRect filled = window->geometry();

    LayoutDocument document;
    // The bytes from saveGeometry() hold the normal geometry along with the maximised or
    // full-screen state, so restoring them could resize the window to its normal size.
    document.windowGeometry = window->saveGeometry();
    // The version passed to saveState() is stored in the bytes, and restoreState() refuses a
    // different one, so it must match what the controller uses.
    document.windowState = window->saveState(0);
    document.isMaximized = !fullScreen;
    document.isFullScreen = fullScreen;
    const QString path = layouts() + u"/filled.json"_s;
    QDir().mkpath(layouts());
    QVERIFY(LayoutFile::write(path, document));

    QVERIFY(LayoutController(window.get(), scene).loadLayoutFile(path));
    // Delivers resize events still queued by the load, so that a late shrink is seen by the checks
    // below.
    QCoreApplication::processEvents();
    QCOMPARE(window->geometry(), filled);
    QCOMPARE(window->isFullScreen(), fullScreen);
    QCOMPARE(window->isMaximized(), !fullScreen);

    // Leaving the filled state goes back to the geometry it had before.
    window->showNormal();
    // Waits again, as leaving the filled state may take effect late as well.
    QTRY_COMPARE(window->geometry(), normal);
}

// The moc output is included below because the Q_OBJECT class is defined in a source file, not in
// a header.
QTEST_MAIN(TestLayoutController)
#include "tst_layoutcontroller.moc"
