#include "serialmanager.h"

#include <QFile>
#include <QSerialPortInfo>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype ReadChunkSize = 256 * 1024;

} // namespace

SerialManager::SerialManager(QObject *parent)
    : LineSource(parent)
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

    stopClock();
    m_opening = true;
    const bool opened = m_port.open(QIODevice::ReadOnly);
    m_opening = false;
    if (!opened) {
        emit errorOccurred(openFailure());
        return false;
    }
    startSession();
    return true;
}

QString SerialManager::openFailure() const
{
    // The port's own text for a lock that another program holds speaks of
    // a permission error, which sends users looking for group memberships.
    // When the device itself may be read, the lock is what stopped us.
    if (m_port.error() == QSerialPort::PermissionError) {
        const QString path = m_portName.startsWith(u'/') ? m_portName : u"/dev/"_s + m_portName;
        if (::access(QFile::encodeName(path).constData(), R_OK) == 0)
            return u"Cannot open %1: it is in use by another program"_s.arg(m_portName);
    }
    const QString name = m_portName.isEmpty() ? u"a port without a name"_s : m_portName;
    return u"Cannot open %1: %2"_s.arg(name, m_port.errorString());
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
    // Lines are handled chunk by chunk straight from the read buffer; a
    // receiver may close the port from inside an event, which ends the loop.
    while (m_port.isOpen()) {
        const qint64 n = m_port.read(m_readBuffer.data(), m_readBuffer.size());
        if (n <= 0)
            break;
        feed(QByteArrayView(m_readBuffer.constData(), n));
    }
}

void SerialManager::onError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || m_opening)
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
