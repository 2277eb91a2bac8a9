// The window's side of designing: the palette's double-click and drag, the
// editing actions on the toolbar with their keys, a loaded layout starting
// without history, the help, and a dashboard built with the new gestures
// that comes out as the one built with the older ones.
#include "app/helpbox.h"
#include "app/polaxis.h"
#include "app/windowtitle.h"
#include "canvas/canvaseditor.h"
#include "canvas/dashboarditem.h"
#include "canvas/designscene.h"
#include "common/canvasfixture.h"
#include "common/modaldriver.h"
#include "layout/layoutfile.h"
#include "signals/projectdefinitions.h"
#include "signals/signaldefinitions.h"
#include "windowfixture.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

using namespace Qt::StringLiterals;

namespace {

// The type has to be the entry's whole text, as it is matched exactly. Returns null when the
// palette has no such entry.
QListWidgetItem *paletteEntry(Polaxis &window, const QString &type)
{
    const QList<QListWidgetItem *> found =
        window.findChild<QListWidget *>()->findItems(type, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.constFirst();
}

void doubleClickPalette(Polaxis &window, const QString &type)
{
    auto *palette = window.findChild<QListWidget *>();
    // visualItemRect() is in viewport coordinates, so the mouse events go to the viewport and not
    // to the list itself.
    const QPoint pos = palette->visualItemRect(paletteEntry(window, type)).center();
    // The first click of the two, then the second that makes it double.
    QTest::mouseClick(palette->viewport(), Qt::LeftButton, {}, pos);
    QTest::mouseDClick(palette->viewport(), Qt::LeftButton, {}, pos);
}

// What the palette hands a drag of its entry.
std::unique_ptr<QMimeData> paletteDrag(Polaxis &window, const QString &type)
{
    auto *palette = window.findChild<QListWidget *>();
    const QModelIndex index = palette->indexFromItem(paletteEntry(window, type));
    // mimeData() returns a new object that belongs to the caller, hence the unique_ptr. The caller
    // keeps it alive until the drop is done.
    return std::unique_ptr<QMimeData>(palette->model()->mimeData({index}));
}

// The window, shown large enough for a few widgets side by side, in design
// mode.
struct DesignWindow
{
    explicit DesignWindow(const QString &project)
    {
        QVERIFY(window.applyProjectFolder(project));
        window.resize(1300, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.designButton();
    }
    // Items deleted from the canvas go on the next turn of the event loop;
    // let them go before the window does.
    ~DesignWindow() { QCoreApplication::processEvents(); }

    // dashboardItems() lists the topmost item first, so this is the one added last unless the
    // order was changed. value(0) gives null on an empty dashboard.
    DashboardItem *topItem() const { return window.designScene()->dashboardItems().value(0); }

    // Configures the item through its context menu, typing text into the
    // dialog's first line editor.
    void configure(const DashboardItem *item, const QString &text)
    {
        // Registered before the menu is used, because the dialog is modal and chooseFromMenu()
        // would otherwise wait in it. The text is captured by value, as the answer runs later.
        whenShown<QDialog>([text](QDialog *dialog) {
            dialog->findChild<QLineEdit *>()->setText(text);
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
        gestures.chooseFromMenu(item, u"Configure Widget..."_s, {20, 20});
    }

    QByteArray save(const QString &path)
    {
        ModalDriver driver;
        driver.expect<QFileDialog>([path](QFileDialog *dialog) {
            chooseFile(dialog, path);
            static_cast<QDialog *>(dialog)->accept();
        });
        gestures.key(Qt::Key_S, Qt::ControlModifier);
        [&] { QVERIFY(driver.done()); }();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    // The order of these three matters: members are initialised as declared, view is looked up in
    // window, and gestures takes view.
    Polaxis window;
    QGraphicsView *view = window.findChild<QGraphicsView *>();
    ViewGestures gestures{view};
};

// Clicks the toolbar button of the window's action with that text.
void clickToolbarButton(QWidget &window, const QString &text)
{
    QAction *action = toolbarAction(window, text);
    QVERIFY(action);
    const QList<QToolBar *> toolbars = window.findChildren<QToolBar *>();
    for (QToolBar *toolbar : toolbars) {
        if (QWidget *button = toolbar->widgetForAction(action)) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    QFAIL("no button");
}

QPointF firstItemPos(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {-1, -1};
    const QJsonObject item =
        QJsonDocument::fromJson(file.readAll()).object().value(u"items").toArray().at(0).toObject();
    return {item.value(u"x").toDouble(), item.value(u"y").toDouble()};
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonArray itemsOf(const QByteArray &layout)
{
    // Text that is not valid JSON, or has no items, gives an empty array and no error, so callers
    // also have to check the size.
    return QJsonDocument::fromJson(layout).object().value(u"items").toArray();
}

} // namespace

class TestWindowDesigner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void paletteDoubleClickAndDrag();
    void editActionsNameTheirKeys_data();
    void editActionsNameTheirKeys();
    void undoKeysThroughTheWindow();
    void loadingStartsWithoutHistory();
    void undoneBackToTheSavedDashboardClosesWithoutAsking();
    void helpListsTheGestures();
    void newGesturesBuildTheSameDashboard();
    void savingKeepsToTheCurrentFile();
    void selectingAndDeletingOnTheWindow();
    void markersMarkTheTitle();

private:
    // Shared by all tests of the class, so each layout file saved in it has its own name.
    QTemporaryDir m_dir;
    QString m_project;
};

void TestWindowDesigner::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    m_project = writeProject(m_dir, "DASHBOARD_SIGNAL(rpm, \"Engine speed\", RAW)\n");
    // An empty path means that the project could not be written, and no test could open it.
    QVERIFY(!m_project.isEmpty());
}

void TestWindowDesigner::init()
{
    // The definitions outlive a window, so those of the previous test are removed before the next
    // one applies its project.
    installProjectDefinitions(nullptr);
}

void TestWindowDesigner::paletteDoubleClickAndDrag()
{
    DesignWindow design(m_project);
    auto *palette = design.window.findChild<QListWidget *>();
    const int entries = palette->count();
    QVERIFY(palette->dragEnabled());

    QVERIFY(palette->isEnabled());
    doubleClickPalette(design.window, u"TextLabel"_s);
    QVERIFY(design.topItem());
    QCOMPARE(design.topItem()->pos(), QPointF(10, 10));
    doubleClickPalette(design.window, u"BarGraph"_s);
    DashboardItem *second = design.topItem();
    QCOMPARE(second->dashboardWidget()->typeName(), u"BarGraph"_s);
    // The second widget is put to the right of the first at the same height, not on top of it.
    QCOMPARE(second->pos(), QPointF(260, 10));

    const std::unique_ptr<QMimeData> data = paletteDrag(design.window, u"Line"_s);
    // The drop point is rounded to the nearest multiple of 10 on each axis: 533 becomes 530 and
    // 417 becomes 420.
    QVERIFY(design.gestures.drop(*data, {533, 417}));
    DashboardItem *dropped = design.topItem();
    QCOMPARE(dropped->dashboardWidget()->typeName(), u"Line"_s);
    QCOMPARE(dropped->pos(), QPointF(530, 420));
    // The third widget on the dashboard gets z-value 3, which puts it above the other two.
    QCOMPARE(dropped->zValue(), 3.0);
    // The palette gave a copy away, not its entry.
    QCOMPARE(palette->count(), entries);
    // One undo step for each widget added, whether by double-click or by drop.
    QCOMPARE(design.window.canvasEditor()->undoStack()->count(), 3);
}

void TestWindowDesigner::editActionsNameTheirKeys_data()
{
    // The text finds the action on the toolbar, and the tooltip has to repeat it with the keys in
    // brackets. Redo has two shortcuts and names both.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("undo") << u"Undo"_s << u"Undo (Ctrl+Z)"_s;
    QTest::newRow("redo") << u"Redo"_s << u"Redo (Ctrl+Shift+Z, Ctrl+Y)"_s;
    QTest::newRow("copy") << u"Copy"_s << u"Copy (Ctrl+C)"_s;
    QTest::newRow("paste") << u"Paste"_s << u"Paste (Ctrl+V)"_s;
    QTest::newRow("duplicate") << u"Duplicate"_s << u"Duplicate (Ctrl+D)"_s;
    QTest::newRow("delete") << u"Delete"_s << u"Delete (Del)"_s;
}

void TestWindowDesigner::editActionsNameTheirKeys()
{
    QFETCH(QString, text);
    QFETCH(QString, toolTip);
    // No project and no design mode are needed: the actions and their tooltips exist as soon as
    // the window does.
    Polaxis window;
    QAction *action = toolbarAction(window, text);
    QVERIFY(action);
    QCOMPARE(action->toolTip(), toolTip);
}

void TestWindowDesigner::undoKeysThroughTheWindow()
{
    DesignWindow design(m_project);
    QAction *undo = toolbarAction(design.window, u"Undo"_s);
    QAction *redo = toolbarAction(design.window, u"Redo"_s);
    QVERIFY(!undo->isEnabled() && !redo->isEnabled());
    doubleClickPalette(design.window, u"TextLabel"_s);
    QVERIFY(undo->isEnabled());
    // The keys work wherever the focus is in the window, here the palette.
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(design.window.findChild<QListWidget *>(), key, modifiers);
        return design.window.designScene()->dashboardItems().size();
    };
    // The count goes from 1 to 0 with undo, to 1 with Ctrl+Shift+Z, to 0 with undo and back to 1
    // with Ctrl+Y.
    QCOMPARE(press(Qt::Key_Z, Qt::ControlModifier), 0);
    QVERIFY(redo->isEnabled());
    QCOMPARE(press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier), 1);
    QCOMPARE(press(Qt::Key_Z, Qt::ControlModifier), 0);
    QCOMPARE(press(Qt::Key_Y, Qt::ControlModifier), 1);

    // Outside design mode the dashboard is not edited.
    design.window.designButton();
    QVERIFY(!undo->isEnabled());
    // The item stays although there is a step to undo. Entering design mode again enables the
    // action, so the history was kept meanwhile.
    QCOMPARE(press(Qt::Key_Z, Qt::ControlModifier), 1);
    design.window.designButton();
    QVERIFY(undo->isEnabled());
}

void TestWindowDesigner::loadingStartsWithoutHistory()
{
    const QString path = m_dir.filePath(u"one.json"_s);
    LayoutDocument document;
    LayoutItemRecord label;
    label.type = u"TextLabel"_s;
    // Only x is set of the position. The item is later expected at (300, 0), so y stays 0.
    label.x = 300;
    label.width = 200;
    label.height = 100;
    document.items.append(label);
    QVERIFY(LayoutFile::write(path, document));

    DesignWindow design(m_project);
    doubleClickPalette(design.window, u"TextLabel"_s);
    // The pointer is taken before loading and used after it: loading empties this same stack and
    // does not replace it.
    QUndoStack *stack = design.window.canvasEditor()->undoStack();
    QCOMPARE(stack->count(), 1);
    QVERIFY(design.window.loadLayoutFile(path));
    QCOMPARE(stack->count(), 0);
    // With no history the key does nothing. It neither removes the loaded label nor brings back
    // the one placed by double-click, which the layout replaced.
    design.gestures.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(design.window.designScene()->dashboardItems().size(), 1);
    QCOMPARE(design.topItem()->pos(), QPointF(300, 0));
}

// Undo and redo that bring the dashboard back to what was saved leave
// nothing to save, though the z-values they put back are not the ones the
// save renumbered.
void TestWindowDesigner::undoneBackToTheSavedDashboardClosesWithoutAsking()
{
    DesignWindow design(m_project);
    doubleClickPalette(design.window, u"TextLabel"_s);
    doubleClickPalette(design.window, u"TextLabel"_s);
    doubleClickPalette(design.window, u"TextLabel"_s);
    DashboardItem *bottom = design.window.designScene()->dashboardItems().last();
    design.gestures.chooseFromMenu(bottom, u"Bring to Front"_s, {20, 20});
    QCOMPARE(design.topItem(), bottom);
    design.save(m_dir.filePath(u"saved.json"_s));
    design.gestures.key(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(design.topItem() != bottom);
    design.gestures.key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(design.topItem(), bottom);

    bool asked = false;
    QPointer<ModalDriver> watcher = whenShown<QMessageBox>([&](QMessageBox *box) {
        asked = true;
        box->button(QMessageBox::Cancel)->click();
    });
    QVERIFY(design.window.close());
    delete watcher;
    QVERIFY(!asked);
}

// F1 opens the help as a window beside the dashboard, which keeps taking
// keys; F1 again raises the same one. It and the README name the same keys
// and gestures.
void TestWindowDesigner::helpListsTheGestures()
{
    DesignWindow design(m_project);
    design.gestures.key(Qt::Key_F1);
    HelpBox *help = nullptr;
    QTRY_VERIFY((help = design.window.findChild<HelpBox *>()) && help->isVisible());
    QVERIFY(!help->isModal());
    QVERIFY(!shownModalWidget());
    QCOMPARE(help->windowTitle(), u"Polaxis Help"_s);
    // The dashboard goes on taking keys while the help is open.
    design.gestures.key(Qt::Key_F1);
    QCOMPARE(design.window.findChildren<HelpBox *>().size(), 1);
    doubleClickPalette(design.window, u"TextLabel"_s);
    design.gestures.key(Qt::Key_Delete);
    QVERIFY(design.window.designScene()->dashboardItems().isEmpty());
    QVERIFY(help->isVisible());

    const QString text = help->browser()->toPlainText();
    for (const QString &gesture :
         {u"Alt+Left in plot: add marker"_s, u"Alt+Shift+Left in plot: add labeled marker"_s,
          u"Alt+Left on legend: hide/show channel"_s, u"Alt+Right in plot: marker menu"_s,
          u"Delete this marker"_s, u"drag a widget from the palette"_s, u"Ctrl+click"_s,
          u"Shift+arrow"_s, u"Delete removes"_s, u"Ctrl+A"_s, u"Ctrl+S"_s, u"Ctrl+Shift+S"_s})
        QVERIFY2(text.contains(gesture), qPrintable(gesture));

    QFile readme(QStringLiteral(POLAXIS_SOURCE_DIR) + u"/README.md"_s);
    QVERIFY(readme.open(QIODevice::ReadOnly));
    QString usage = QString::fromUtf8(readme.readAll());
    usage = usage.mid(usage.indexOf(u"## Using the dashboard"_s));
    usage = usage.left(usage.indexOf(u"\n## "_s, 1));
    usage.replace(u'\n', u' ');
    // Every key combination and named gesture of one is in the other.
    const QRegularExpression gestures(
        u"(?:(?:Ctrl|Alt|Shift)\\+)+(?:[A-Z]\\b|Left|Right|click|drag|arrow|wheel)"
        "|\\b(?:F1|Space|Escape|Delete|right-click|double-click|Select All|Select None)\\b"_s,
        QRegularExpression::CaseInsensitiveOption);
    const auto found = [&gestures](const QString &in) {
        QSet<QString> names;
        QRegularExpressionMatchIterator it = gestures.globalMatch(in);
        while (it.hasNext())
            names.insert(it.next().captured().toLower());
        return names;
    };
    const QSet<QString> inHelp = found(text);
    const QSet<QString> inReadme = found(usage);
    QVERIFY(inHelp.size() > 20);
    QVERIFY2(inHelp == inReadme,
             qPrintable(u"help only: "_s + QStringList((inHelp - inReadme).values()).join(u", ")
                        + u"; README only: "_s
                        + QStringList((inReadme - inHelp).values()).join(u", ")));
    help->close();
    QTRY_VERIFY(!design.window.findChild<HelpBox *>());
}

// Three widgets placed, configured and resized: once with drops, arrow
// keys, mistakes taken back and the clipboard, once with double-clicks and
// positions set directly. Both layouts written are the same.
void TestWindowDesigner::newGesturesBuildTheSameDashboard()
{
    QByteArray built;
    {
        DesignWindow design(m_project);
        ViewGestures &g = design.gestures;
        QVERIFY(g.dropType(u"TextLabel"_s, {42, 31}));
        DashboardItem *label = design.topItem();
        for (int i = 0; i < 3; ++i)
            g.key(Qt::Key_Right);
        design.configure(label, u"Wrong"_s);
        g.key(Qt::Key_Z, Qt::ControlModifier);
        design.configure(label, u"Coolant"_s);

        QVERIFY(g.dropType(u"DigitalDisplay"_s, {403, 28}));
        DashboardItem *display = design.topItem();
        g.key(Qt::Key_Down, Qt::ShiftModifier);
        g.key(Qt::Key_D, Qt::ControlModifier);
        g.key(Qt::Key_Z, Qt::ControlModifier);

        QVERIFY(g.dropType(u"AnalogGauge"_s, {100, 330}));
        DashboardItem *gauge = design.topItem();
        g.key(Qt::Key_Delete);
        QCOMPARE(design.window.designScene()->dashboardItems().size(), 2);
        g.key(Qt::Key_Z, Qt::ControlModifier);
        gauge = design.topItem();
        QCOMPARE(gauge->dashboardWidget()->typeName(), u"AnalogGauge"_s);
        g.drag(gauge, {245, 245}, {50, -50});
        g.click(display);
        g.key(Qt::Key_C, Qt::ControlModifier);
        g.key(Qt::Key_V, Qt::ControlModifier);
        g.key(Qt::Key_Z, Qt::ControlModifier);
        g.key(Qt::Key_Y, Qt::ControlModifier);
        g.key(Qt::Key_Z, Qt::ControlModifier);
        built = design.save(m_dir.filePath(u"built.json"_s));
    }

    QByteArray placed;
    {
        DesignWindow design(m_project);
        doubleClickPalette(design.window, u"TextLabel"_s);
        DashboardItem *label = design.topItem();
        label->setPos(70, 30);
        design.configure(label, u"Coolant"_s);
        doubleClickPalette(design.window, u"DigitalDisplay"_s);
        design.topItem()->setPos(400, 130);
        doubleClickPalette(design.window, u"AnalogGauge"_s);
        DashboardItem *gauge = design.topItem();
        gauge->setPos(100, 330);
        gauge->setSize({300, 200});
        placed = design.save(m_dir.filePath(u"placed.json"_s));
    }

    const QJsonArray expected = itemsOf(placed);
    QCOMPARE(expected.size(), 3);
    QCOMPARE(expected.at(2).toObject().value(u"config").toObject().value(u"text"), u"Coolant"_s);
    QVERIFY2(itemsOf(built) == expected,
             qPrintable(QString::fromUtf8(built) + u"\n!=\n"_s + QString::fromUtf8(placed)));
}

// Ctrl+S writes to the file the dashboard came from or went to last and
// asks only while there is none; the toolbar's Save Layout and Ctrl+Shift+S
// always ask, proposing that file; the title names it and marks changes;
// the close question's Save is Ctrl+S.
void TestWindowDesigner::savingKeepsToTheCurrentFile()
{
    DesignWindow design(m_project);
    const QString projectTitle = u"Polaxis \u2014 "_s + QDir(m_project).absolutePath();
    QCOMPARE(WindowTitle::shown(&design.window), projectTitle);
    doubleClickPalette(design.window, u"TextLabel"_s);
    QCOMPARE(WindowTitle::shown(&design.window), projectTitle + u'*');

    const QString first = m_dir.filePath(u"first.json"_s);
    const QString second = m_dir.filePath(u"second.json"_s);
    QStringList proposed;
    ModalDriver driver;
    const auto answer = [&](const QString &path) {
        driver.expect<QFileDialog>([&proposed, path](QFileDialog *dialog) {
            proposed << QFileInfo(dialog->selectedFiles().value(0)).fileName();
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            chooseFile(dialog, path);
            static_cast<QDialog *>(dialog)->accept();
        });
    };
    answer(first);
    design.gestures.key(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(driver.done());
    QCOMPARE(proposed, QStringList{u"layout.json"_s});
    QCOMPARE(WindowTitle::shown(&design.window), u"first.json \u2014 "_s + projectTitle);
    QCOMPARE(firstItemPos(first), QPointF(10, 10));

    // Ctrl+S again: no dialog, the same file.
    bool asked = false;
    QPointer<ModalDriver> watcher = whenShown<QWidget>([&asked](QWidget *shown) {
        asked = true;
        shown->close();
    });
    design.gestures.key(Qt::Key_Right);
    QCOMPARE(WindowTitle::shown(&design.window), u"first.json* \u2014 "_s + projectTitle);
    design.gestures.key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(firstItemPos(first), QPointF(20, 10));
    QCOMPARE(WindowTitle::shown(&design.window), u"first.json \u2014 "_s + projectTitle);
    QVERIFY(!asked);
    delete watcher;

    // The button asks, proposing the current file; the answer becomes it.
    answer(second);
    clickToolbarButton(design.window, u"Save Layout"_s);
    QVERIFY(driver.done());
    QCOMPARE(proposed.last(), u"first.json"_s);
    QCOMPARE(WindowTitle::shown(&design.window), u"second.json \u2014 "_s + projectTitle);
    // Ctrl+Shift+S asks too; cancelled, nothing changes.
    design.gestures.key(Qt::Key_Down);
    answer(QString());
    design.gestures.key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(driver.done());
    QCOMPARE(proposed.last(), u"second.json"_s);
    QCOMPARE(WindowTitle::shown(&design.window), u"second.json* \u2014 "_s + projectTitle);

    // The close question's Save writes the current file without asking.
    driver.expect<QMessageBox>([](QMessageBox *box) {
        QTest::mouseClick(box->button(QMessageBox::Save), Qt::LeftButton);
    });
    QVERIFY(design.window.close());
    QVERIFY(driver.done());
    QCOMPARE(proposed.size(), 3);
    QCOMPARE(firstItemPos(second), QPointF(20, 20));
    QCOMPARE(firstItemPos(first), QPointF(20, 10));
}

// On the window: double-clicks on a full view cascade, Ctrl+A selects, a
// right click keeps that selection for its menu's Duplicate, Delete takes
// the copies without asking and Ctrl+Z brings them back; the saved layout
// shows each step.
void TestWindowDesigner::selectingAndDeletingOnTheWindow()
{
    DesignWindow design(m_project);
    ViewGestures &g = design.gestures;
    doubleClickPalette(design.window, u"TextLabel"_s);
    DashboardItem *full = design.topItem();
    full->setSize({3000, 3000});
    doubleClickPalette(design.window, u"TextLabel"_s);
    doubleClickPalette(design.window, u"TextLabel"_s);
    const auto corners = [&] {
        QList<QPointF> result;
        const QList<DashboardItem *> items = design.window.designScene()->dashboardItems();
        for (const DashboardItem *item : items)
            result.append(item->pos());
        return result;
    };
    QCOMPARE(corners(), (QList<QPointF>{{30, 30}, {20, 20}, {10, 10}}));

    g.key(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(design.window.canvasEditor()->selectedItems().size(), 3);
    // A right click on a selected widget keeps the selection for its menu.
    const QList<QString> entries = g.rightClickMenu(full, u"Duplicate"_s, {400, 400});
    QVERIFY(entries.contains(u"Duplicate\tCtrl+D"_s));
    QCOMPARE(corners(),
             (QList<QPointF>{{40, 40}, {30, 30}, {20, 20}, {30, 30}, {20, 20}, {10, 10}}));
    const QByteArray six = design.save(m_dir.filePath(u"six.json"_s));
    QCOMPARE(itemsOf(six).size(), 6);

    bool asked = false;
    auto *watcher = whenShown<QWidget>([&asked](QWidget *shown) {
        asked = true;
        shown->close();
    });
    g.key(Qt::Key_Delete);
    QCOMPARE(corners(), (QList<QPointF>{{30, 30}, {20, 20}, {10, 10}}));
    g.key(Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(itemsOf(readAll(m_dir.filePath(u"six.json"_s))).size(), 3);
    g.key(Qt::Key_Z, Qt::ControlModifier);
    g.key(Qt::Key_S, Qt::ControlModifier);
    delete watcher;
    QVERIFY(!asked);
    QCOMPARE(itemsOf(readAll(m_dir.filePath(u"six.json"_s))), itemsOf(six));
}

// A marker placed outside design mode changes the layout without the
// editor's history: the title marks it all the same, and Ctrl+S saves it.
void TestWindowDesigner::markersMarkTheTitle()
{
    DesignWindow design(m_project);
    doubleClickPalette(design.window, u"TrendPlot"_s);
    DashboardItem *plot = design.topItem();
    const QString path = m_dir.filePath(u"markers.json"_s);
    design.save(path);
    design.window.designButton();
    QVERIFY(!design.window.isWindowModified());

    QTest::mouseClick(design.view->viewport(), Qt::LeftButton, Qt::AltModifier,
                      design.gestures.at(plot, {125, 150}));
    const auto markers = [](const QByteArray &layout) {
        return itemsOf(layout)
            .at(0)
            .toObject()
            .value(u"config")
            .toObject()
            .value(u"markers")
            .toArray()
            .size();
    };
    QTRY_VERIFY(design.window.isWindowModified());
    QVERIFY(WindowTitle::shown(&design.window).startsWith(u"markers.json*"_s));
    design.gestures.key(Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!design.window.isWindowModified());
    QCOMPARE(markers(readAll(path)), 1);
}

QTEST_MAIN(TestWindowDesigner)
#include "tst_windowdesigner.moc"
