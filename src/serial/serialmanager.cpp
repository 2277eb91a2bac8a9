#include "serialmanager.h"

#include <QSerialPortInfo>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype ReadChunkSize = 256 * 1024;

} // namespace

SerialManager::SerialManager(QObject *parent)
    : QObject(parent)
    , m_classifier(this)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialManager::onReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialManager::onError);
}

SerialManager::~SerialManager()
{
    // The port's signals must not reach a half-destroyed manager.
    m_port.disconnect(this);
}

bool SerialManager::open(const SerialSettings &settings)
{
    if (m_port.isOpen())
        m_port.close();
    m_lostPortError.clear();
    m_portName = settings.portName;
    m_port.setPortName(settings.portName);
    m_port.setBaudRate(settings.baudRate, QSerialPort::AllDirections);
    m_port.setDataBits(settings.dataBits);
    m_port.setParity(settings.parity);
    m_port.setStopBits(settings.stopBits);
    m_port.setFlowControl(settings.flowControl);

    m_framer.clear();
    m_framer.resetDroppedBytes();
    m_classifier.setClock(nullptr);

    if (!m_port.open(QIODevice::ReadOnly)) {
        emit errorOccurred(m_port.errorString());
        return false;
    }
    m_portClock.restart();
    m_classifier.setClock(&m_portClock);
    return true;
}

void SerialManager::close()
{
    if (m_port.isOpen())
        m_port.close();
}

bool SerialManager::isOpen() const
{
    return m_port.isOpen();
}

QStringList SerialManager::availablePorts()
{
    QStringList names;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : ports)
        names.append(info.portName());
    return names;
}

void SerialManager::refreshPorts()
{
    emit portsChanged(availablePorts());
}

void SerialManager::onReadyRead()
{
    if (m_readBuffer.isEmpty())
        m_readBuffer.resize(ReadChunkSize);
    const qint64 droppedBefore = m_framer.droppedBytes();
    // Lines are handled chunk by chunk straight from the read buffer; a
    // receiver may close the port from inside an event, which ends the loop.
    while (m_port.isOpen()) {
        const qint64 n = m_port.read(m_readBuffer.data(), m_readBuffer.size());
        if (n <= 0)
            break;
        m_framer.feed(QByteArrayView(m_readBuffer.constData(), n), [this](QByteArrayView line) {
            ++m_linesReceived;
            m_classifier.classifyLine(line);
        });
    }
    if (m_framer.droppedBytes() != droppedBefore)
        emit droppedBytesChanged(m_framer.droppedBytes());
}

void SerialManager::onError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError)
        return;
    const bool deviceLost = error == QSerialPort::ResourceError || error == QSerialPort::ReadError;
    if (!deviceLost || !m_port.isOpen()) {
        emit errorOccurred(m_port.errorString());
        return;
    }
    // A lost device keeps reporting (a pseudo-terminal whose far side closed
    // reports a read error on every event-loop turn). Report it once and close
    // the port once control is back in the event loop, not from inside the
    // port's own notification.
    if (!m_lostPortError.isEmpty())
        return;
    // The system's text for this ("Inappropriate ioctl for device") tells a
    // user nothing; the port's name does.
    m_lostPortError = u"The device on %1 went away."_s.arg(m_portName);
    QMetaObject::invokeMethod(this, &SerialManager::closeLostPort, Qt::QueuedConnection);
}

void SerialManager::closeLostPort()
{
    if (m_lostPortError.isEmpty())
        return; // reopened meanwhile
    const QString message = m_lostPortError;
    m_lostPortError.clear();
    if (m_port.isOpen())
        m_port.close();
    emit errorOccurred(message);
    emit portClosed();
}

void SerialManager::rawLine(double timestamp, const QString &raw)
{
    emit rawLineReceived(timestamp, raw);
}

void SerialManager::state(double timestamp, const QString &groupId, const QString &stateId)
{
    emit stateParsed(timestamp, groupId, stateId);
}

void SerialManager::error(double timestamp, const QString &errorId)
{
    emit errorParsed(timestamp, errorId);
}

void SerialManager::values(double timestamp, const QMap<QString, double> &values)
{
    emit lineParsed(timestamp, values);
}

void SerialManager::message(double timestamp, const QString &text)
{
    emit unrecognizedParsed(timestamp, text);
}
