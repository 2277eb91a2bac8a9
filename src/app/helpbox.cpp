#include "helpbox.h"

#include "referenceviewer.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

void showHelpBox(QWidget *parent)
{
    QMessageBox box(QMessageBox::Information, u"Polaxis Help"_s,
                    u"<p><b>Design</b> (the Design button):</p><ul>"
                    "<li>drag a widget from the palette onto the canvas to place it there, or "
                    "double-click it in the palette to place it in the first free spot</li>"
                    "<li>click a widget to select it, Ctrl+click to select several</li>"
                    "<li>drag a widget to move it, with the other selected widgets; drag its "
                    "corner grip to resize it; both snap to the grid</li>"
                    "<li>arrow keys move the selected widgets one grid step, Shift+arrow "
                    "ten steps</li>"
                    "<li>Delete removes the selected widgets, after asking</li>"
                    "<li>right-click a widget to configure, restack or delete it</li>"
                    "<li>Ctrl+Z undoes a change, Ctrl+Shift+Z or Ctrl+Y redoes it</li>"
                    "<li>Ctrl+C copies the selected widgets, Ctrl+V pastes them one grid step "
                    "down and right, Ctrl+D duplicates them</li></ul>"
                    "<p><b>Trend plot</b>:</p><ul>"
                    "<li>Alt+Left in plot: add marker</li>"
                    "<li>Alt+Shift+Left in plot: add labeled marker</li>"
                    "<li>Alt+Right in plot: marker menu</li>"
                    "<li>Alt+Left on legend: hide/show channel</li></ul>"
                    "<p><b>Looking at a run</b>:</p><ul>"
                    "<li>Freeze (or Space on the canvas outside design mode) stops the plots' "
                    "views; values keep arriving and recording goes on; Freeze again shows the "
                    "live view with everything that arrived meanwhile</li>"
                    "<li>while frozen, paused or after a seek, over an X/Y plot: wheel zooms X "
                    "about the pointer, Ctrl+wheel zooms Y, Shift+wheel pans X, Ctrl+Shift+wheel "
                    "pans Y; Escape on the canvas returns to the configured view</li>"
                    "<li>Save Picture writes the dashboard as shown to the project's exports "
                    "folder, as PNG or, chosen in its menu, as SVG</li></ul>"
                    "<p><b>Keys</b>: Ctrl+S saves the layout, Ctrl+O loads one, Ctrl+Q quits, "
                    "F1 shows this help.</p>"
                    "<p><b>Recording and playback</b>: connect a port, press Record and Stop; "
                    "click the file name to choose a recording, press Play; drag the slider "
                    "to move through it.</p>"
                    "<p><b>Your own device</b>: the references below describe "
                    "<code>dashboard_signals.def</code> and the lines the device sends.</p>"_s,
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::RichText);
    QPushButton *about = box.addButton(u"About Polaxis"_s, QMessageBox::HelpRole);
    // The two formats a device's firmware must meet, to read beside the
    // dashboard.
    QPushButton *definitions = box.addButton(
        ReferenceViewer::title(ReferenceViewer::Reference::Definitions), QMessageBox::ActionRole);
    QPushButton *protocol = box.addButton(
        ReferenceViewer::title(ReferenceViewer::Reference::LineProtocol), QMessageBox::ActionRole);
    box.exec();
    if (box.clickedButton() == definitions)
        ReferenceViewer::open(ReferenceViewer::Reference::Definitions, parent);
    else if (box.clickedButton() == protocol)
        ReferenceViewer::open(ReferenceViewer::Reference::LineProtocol, parent);
    if (box.clickedButton() == about) {
        QMessageBox::about(
            parent, u"About Polaxis"_s,
            u"Polaxis %1\nA dashboard for devices that stream telemetry as lines "
            "of text over a serial port."_s.arg(QCoreApplication::applicationVersion()));
    }
}
