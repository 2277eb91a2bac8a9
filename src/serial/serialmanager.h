#pragma once

#include "protocol/linesource.h"
#include "serial/serialsettings.h"

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QStringList>

// Owns the dashboard's serial port: opens it read-only and hands what the
// device sends to the shared line framing. The dashboard never writes to
// the device.
//
// A failed open names the port and the reason; a port that another
// program holds says so. A vanished device (a removed USB adapter, the far
// side of a pseudo-terminal closing) closes the port: errorOccurred is
// emitted once, naming the port, then portClosed. Other port errors are
// reported and leave the port open.
class SerialManager : public LineSource
{
    Q_OBJECT

public:
    explicit SerialManager(QObject *parent = nullptr);
    ~SerialManager() override;

    // Opens the port read-only, closing it first if open. Starts a new time
    // base for lines without a time stamp and drops any partial line.
    bool open(const SerialSettings &settings);
    void close() override;
    bool isOpen() const override;
    QString address() const override { return m_portName; }

    // The port names the system offers, in the system's order.
    static QStringList availablePorts();

signals:
    void portsChanged(const QStringList &ports);

public slots:
    void refreshPorts();
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);

private slots:
    void closeLostPort();

private:
    QString openFailure() const;

    QSerialPort m_port;
    QByteArray m_readBuffer;
    QString m_portName;      // as the user gave it: a name or a device path
    QString m_lostPortError; // set while the close after a lost device is pending
    bool m_opening = false;  // open() reports its own failure, with the port's name
};
