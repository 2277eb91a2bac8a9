#include "helpbox.h"

#include "referenceviewer.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

HelpBox::HelpBox(QWidget *window)
    : QDialog(window)
    , m_browser(new QTextBrowser(this))
{
    setObjectName(u"helpBox"_s);
    setWindowTitle(u"Polaxis Help"_s);
    auto *layout = new QVBoxLayout(this);
    m_browser->setHtml(text());
    layout->addWidget(m_browser);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *about = buttons->addButton(u"About Polaxis"_s, QDialogButtonBox::HelpRole);
    // The two formats a device's firmware must meet, to read beside the
    // dashboard.
    for (auto reference :
         {ReferenceViewer::Reference::Definitions, ReferenceViewer::Reference::LineProtocol}) {
        QPushButton *button =
            buttons->addButton(ReferenceViewer::title(reference), QDialogButtonBox::ActionRole);
        connect(button, &QPushButton::clicked, this,
                [window, reference] { ReferenceViewer::open(reference, window); });
    }
    connect(about, &QPushButton::clicked, this, [this] {
        QMessageBox::about(
            this, u"About Polaxis"_s,
            u"Polaxis %1\nA dashboard for devices that stream telemetry as lines "
            "of text over a serial port."_s.arg(QCoreApplication::applicationVersion()));
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(620, 680);
}

HelpBox *HelpBox::showFor(QWidget *window)
{
    auto *help = window->findChild<HelpBox *>(QString(), Qt::FindDirectChildrenOnly);
    if (!help) {
        help = new HelpBox(window);
        help->setAttribute(Qt::WA_DeleteOnClose);
    }
    help->show();
    help->raise();
    help->activateWindow();
    return help;
}

QString HelpBox::text()
{
    return u"<p><b>Design</b> (the Design button):</p><ul>"
           "<li>drag a widget from the palette onto the canvas to place it there, or "
           "double-click it in the palette to place it in the first free spot; on a full "
           "canvas each one lands a grid step down and right of the last</li>"
           "<li>click a widget to select it, Ctrl+click to select several; drag on the empty "
           "canvas to select the widgets the band touches (Ctrl+drag adds them); Ctrl+A "
           "selects all</li>"
           "<li>drag a widget to move it, with the other selected widgets; drag its "
           "corner grip to resize it; both snap to the grid</li>"
           "<li>arrow keys move the selected widgets one grid step, Shift+arrow "
           "ten steps</li>"
           "<li>Delete removes the selected widgets at once; Ctrl+Z brings them back</li>"
           "<li>right-click a widget to configure, restack, copy, paste, duplicate or delete "
           "it; the click selects it, or keeps the selection it belongs to, and the menu "
           "acts on that selection; its Delete asks first</li>"
           "<li>Ctrl+Z undoes a change, Ctrl+Shift+Z or Ctrl+Y redoes it</li>"
           "<li>Ctrl+C copies the selected widgets, Ctrl+V pastes them one grid step "
           "down and right, Ctrl+D duplicates them; Paste waits for a copy</li></ul>"
           "<p><b>Trend plot</b>:</p><ul>"
           "<li>Alt+Left in plot: add marker</li>"
           "<li>Alt+Shift+Left in plot: add labeled marker</li>"
           "<li>Alt+Right in plot: marker menu (delete all, screen or data markers; on a "
           "marker's line also Delete this marker)</li>"
           "<li>Alt+Left on legend: hide/show channel</li></ul>"
           "<p><b>Looking at a run</b>:</p><ul>"
           "<li>Freeze (or Space on the canvas outside design mode) stops the plots' "
           "views; values keep arriving and recording goes on; Freeze again shows the "
           "live view with everything that arrived meanwhile</li>"
           "<li>while frozen, paused or after a seek, over a trend plot: wheel zooms "
           "time about the pointer, Shift+wheel pans it, Ctrl+wheel zooms the values, "
           "Ctrl+Shift+wheel pans them; over an X/Y plot the same for X and Y</li>"
           "<li>Ctrl+Left in a held trend plot places cursor A, Ctrl+Shift+Left "
           "cursor B; drag a cursor line to move it; the box shows \u0394t and each "
           "curve's values at A and B, their difference, min, max and mean</li>"
           "<li>Escape on the canvas removes the cursors, then returns to the "
           "configured view</li>"
           "<li>Save Picture writes the dashboard as shown to the project's exports "
           "folder, as PNG or, chosen in its menu, as SVG</li></ul>"
           "<p><b>Layouts</b>: Ctrl+S saves to the layout file the dashboard was loaded "
           "from or last saved to, asking for a file only the first time; Save Layout and "
           "Ctrl+Shift+S always ask; Ctrl+O loads one. The title names the file and marks "
           "unsaved changes with *.</p>"
           "<p><b>Recording and playback</b>: connect a port, press Record and Stop; "
           "click the file name to choose a recording, press Play; drag the slider "
           "to move through it. Signals exports it as CSV: click signals to pick them, "
           "Shift+click picks a span, Select All and Select None pick all or none.</p>"
           "<p><b>Keys</b>: Ctrl+Q quits, F1 shows this help, which may stay open beside "
           "the dashboard.</p>"
           "<p><b>Your own device</b>: the references below describe "
           "<code>dashboard_signals.def</code> and the lines the device sends.</p>"_s;
}
