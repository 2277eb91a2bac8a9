#pragma once

#include <QObject>

#include "serial/serialsettings.h"

#include <memory>

class PortComboBox;
class QComboBox;
class QLabel;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class QWidget;
class LineSource;
class NetworkSource;
class SerialManager;

// The port and baud choosers, the Connect button and the line-rate and
// dropped-data read-outs of the status bar. The port box takes a serial
// port or a network address (tcp://, udp://, mqtt://, mqtts://); a serial
// port is read through the window's serial manager, an address through a
// network source made for it. When the device or peer goes away the
// controls keep offering Disconnect and it is tried again about once a
// second until it is back or the user disconnects.
class ConnectionControls : public QObject
{
    Q_OBJECT

public:
    ConnectionControls(SerialManager *serial, QStatusBar *statusBar, QWidget *window);
    ~ConnectionControls() override;

    // Adds " Port: ", the port list, " Baud: ", the rate list and the
    // Connect button to the toolbar.
    void addTo(QToolBar *toolbar);

    // Selects the port (a name or a device path) and rate and connects, as
    // a click on Connect would; a rate of 0 keeps the current one.
    void connectTo(const QString &portName, int baudRate);
    void connectClicked();
    // A password file (readable by its owner only) and a certificate
    // authority for broker addresses; empty: POLAXIS_MQTT_PASSWORD and the
    // system's authorities.
    void setMqttFiles(const QString &passwordFile, const QString &caFile);
    // What lines are read from now: the network source of the address
    // connected last, else the serial manager.
    LineSource *source() const;

signals:
    // A network source took over from the serial manager (or from the
    // previous network source, which is gone).
    void sourceChanged(LineSource *source);

private:
    void onSerialError(const QString &message);
    bool connectNetwork(const QString &address);
    void dropNetworkSource();
    void updateDropped();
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
    std::unique_ptr<NetworkSource> m_network; // null while reading the serial port
    QString m_mqttPasswordFile;
    QString m_mqttCaFile;
    QLabel *m_lineRateLabel; // permanent status read-out while a port is open
    QLabel *m_droppedLabel;  // over-long lines and over-large messages skipped
    QTimer *m_lineRateTimer;
    qint64 m_lastLineCount = 0;
    SerialSettings m_settings; // of the last port opened
    QTimer *m_retryTimer;
    bool m_waiting = false; // the device went away; its port is being retried
};
