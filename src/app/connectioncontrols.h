#pragma once

#include <QObject>

#include "serial/serialsettings.h"

class PortComboBox;
class QComboBox;
class QLabel;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;
class SerialManager;

// The port and baud choosers, the Connect button and the line-rate
// read-out of the status bar, driving the window's serial manager. When the
// device goes away the controls keep offering Disconnect and try the same
// port again about once a second until it is back or the user disconnects.
class ConnectionControls : public QObject
{
    Q_OBJECT

public:
    ConnectionControls(SerialManager *serial, QStatusBar *statusBar, QWidget *window);

    // Adds " Port: ", the port list, " Baud: ", the rate list and the
    // Connect button to the toolbar.
    void addTo(QToolBar *toolbar);

    // Selects the port (a name or a device path) and rate and connects, as
    // a click on Connect would; a rate of 0 keeps the current one.
    void connectTo(const QString &portName, int baudRate);
    void connectClicked();

private:
    void onSerialError(const QString &message);
    // The button offers Connect again and the line-rate read-out clears.
    void onPortClosed();
    void onDeviceLost();
    void retryOpen();
    void showOpen();
    void updateLineRate();

    SerialManager *m_serial;
    QWidget *m_window;
    QStatusBar *m_statusBar;
    PortComboBox *m_portCombo;
    QComboBox *m_baudCombo;
    QToolButton *m_connectButton;
    QLabel *m_lineRateLabel; // permanent status read-out while a port is open
    QTimer *m_lineRateTimer;
    qint64 m_lastLineCount = 0;
    SerialSettings m_settings; // of the last port opened
    QTimer *m_retryTimer;
    bool m_waiting = false; // the device went away; its port is being retried
};
