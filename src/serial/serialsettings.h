#pragma once

#include <QSerialPort>
#include <QString>

// How to open the port. The port name is what the port list shows
// ("ttyUSB0") or a device path ("/dev/pts/7").
struct SerialSettings
{
    QString portName;
    int baudRate = 115200;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;
};
