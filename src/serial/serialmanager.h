#pragma once

#include "protocol/lineclassifier.h"
#include "protocol/lineframer.h"
#include "protocol/linesink.h"
#include "serial/serialsettings.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QSerialPort>
#include <QStringList>

// Owns the dashboard's serial port: opens it read-only, cuts the incoming
// bytes into lines and classifies them, and emits one signal per event, in
// the order the line produced them. The dashboard never writes to the
// device.
//
// A vanished device (a removed USB adapter, the far side of a
// pseudo-terminal closing) closes the port: errorOccurred is emitted once,
// naming the port, then portClosed. Other port errors are reported and
// leave the port open.
class SerialManager : public QObject, private LineSink
{
    Q_OBJECT

public:
    explicit SerialManager(QObject *parent = nullptr);
    ~SerialManager() override;

    // Opens the port read-only, closing it first if open. Starts a new time
    // base for lines without a time stamp and drops any partial line.
    bool open(const SerialSettings &settings);
    void close();
    bool isOpen() const;

    // The port names the system offers, in the system's order.
    static QStringList availablePorts();

    // Bytes of over-long lines skipped since the port was last opened.
    qint64 droppedBytes() const { return m_framer.droppedBytes(); }
    // Complete lines read since the manager was created.
    qint64 linesReceived() const { return m_linesReceived; }

signals:
    void errorOccurred(const QString &message);
    void portsChanged(const QStringList &ports);
    void lineParsed(double timestamp, const QMap<QString, double> &values);
    void stateParsed(double timestamp, const QString &groupId, const QString &stateId);
    void errorParsed(double timestamp, const QString &errorId);
    void rawLineReceived(double timestamp, const QString &raw);
    void unrecognizedParsed(double timestamp, const QString &text);
    // The port was closed because the device went away.
    void portClosed();
    void droppedBytesChanged(qint64 droppedBytes);

public slots:
    void refreshPorts();
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);

private slots:
    void closeLostPort();

private:
    void rawLine(double timestamp, const QString &raw) override;
    void state(double timestamp, const QString &groupId, const QString &stateId) override;
    void error(double timestamp, const QString &errorId) override;
    void values(double timestamp, const QMap<QString, double> &values) override;
    void message(double timestamp, const QString &text) override;

    QSerialPort m_port;
    LineFramer m_framer; // holds the pending partial line
    LineClassifier m_classifier;
    QElapsedTimer m_portClock; // the classifier reads it only while the port is open
    QByteArray m_readBuffer;
    qint64 m_linesReceived = 0;
    QString m_portName;      // as the user gave it: a name or a device path
    QString m_lostPortError; // set while the close after a lost device is pending
};
