#include "helpbox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

void showHelpBox(QWidget *parent)
{
    QMessageBox box(QMessageBox::Information, u"Polaxis Help"_s,
                    u"<p><b>Design</b> (the Design button):</p><ul>"
                    "<li>double-click a widget in the palette to add it</li>"
                    "<li>drag a widget to move it, drag its corner grip to resize it; both "
                    "snap to the grid</li>"
                    "<li>right-click a widget to configure, restack or delete it</li></ul>"
                    "<p><b>Keys</b>: Ctrl+S saves the layout, Ctrl+O loads one, Ctrl+Q quits, "
                    "F1 shows this help.</p>"
                    "<p><b>Recording and playback</b>: connect a port, press Record and Stop; "
                    "click the file name to choose a recording, press Play; drag the slider "
                    "to move through it.</p>"_s,
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::RichText);
    QPushButton *about = box.addButton(u"About Polaxis"_s, QMessageBox::HelpRole);
    box.exec();
    if (box.clickedButton() == about) {
        QMessageBox::about(
            parent, u"About Polaxis"_s,
            u"Polaxis %1\nA dashboard for devices that stream telemetry as lines "
            "of text over a serial port."_s.arg(QCoreApplication::applicationVersion()));
    }
}
