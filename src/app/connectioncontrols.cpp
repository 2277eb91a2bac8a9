/*
 * Connects the dashboard to a serial port or a network address through one button, and shows line
 * rate and losses in the status bar. Whatever is current comes from source(): the network source
 * while one exists, otherwise the serial manager, and sourceChanged() announces each switch. A
 * successful open leads to showOpen(), which starts the rate timer, and a click on Disconnect
 * leads to onPortClosed(), which undoes it. When the serial port is lost, m_waiting is set and the
 * port is retried every second until it opens or the user gives up.
 */
#include "connectioncontrols.h"

#include "portcombobox.h"
#include "windowlog.h"

#include "network/networksource.h"
#include "network/sourcefactory.h"
#include "serial/serialmanager.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

// The combo boxes and the button are created without a parent; the toolbar takes ownership of them
// in addTo(), as the status bar does of the two labels here.
ConnectionControls::ConnectionControls(SerialManager *serial, QStatusBar *statusBar,
                                       QWidget *window)
    : QObject(window)
    , m_serial(serial)
    , m_window(window)
    , m_statusBar(statusBar)
    , m_portCombo(new PortComboBox)
    , m_baudCombo(new QComboBox)
    , m_connectButton(new QToolButton)
    , m_lineRateLabel(new QLabel)
    , m_droppedLabel(new QLabel)
    , m_lineRateTimer(new QTimer(this))
    , m_retryTimer(new QTimer(this))
{
    m_portCombo->setMinimumWidth(140);
    for (int rate : {115200, 57600, 38400, 19200, 9600})
        m_baudCombo->addItem(QString::number(rate), rate);
    m_baudCombo->setEditable(true);
    // A typed rate can be used but does not join the list when Enter is pressed.
    m_baudCombo->setInsertPolicy(QComboBox::NoInsert);
    m_baudCombo->setCurrentText(u"115200"_s);

    m_connectButton->setText(u"Connect"_s);
    m_connectButton->setIcon(QIcon(u":/icons/connect.png"_s));
    m_connectButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_connectButton->setAutoRaise(true);
    m_connectButton->setFocusPolicy(Qt::NoFocus);
    connect(m_connectButton, &QToolButton::clicked, this, &ConnectionControls::connectClicked);

    // Connected before refreshPorts() is called below, so that the first list of ports reaches the
    // combo box.
    connect(m_serial, &SerialManager::portsChanged, m_portCombo, &PortComboBox::setPorts);
    connect(m_portCombo, &PortComboBox::aboutToShowPopup, m_serial, &SerialManager::refreshPorts);
    connect(m_serial, &SerialManager::errorOccurred, this, &ConnectionControls::onSerialError);
    connect(m_serial, &SerialManager::portClosed, this, &ConnectionControls::onDeviceLost);
    connect(m_serial, &SerialManager::droppedBytesChanged, this,
            &ConnectionControls::updateDropped);
    m_retryTimer->setInterval(1000);
    connect(m_retryTimer, &QTimer::timeout, this, &ConnectionControls::retryOpen);
    m_serial->refreshPorts();

    m_lineRateLabel->setObjectName(u"lineRateLabel"_s);
    m_statusBar->addPermanentWidget(m_lineRateLabel);
    m_droppedLabel->setObjectName(u"droppedLabel"_s);
    m_statusBar->addPermanentWidget(m_droppedLabel);
    // Must stay at one second: updateLineRate() shows the lines since the last tick as lines/s
    // without dividing by the time.
    m_lineRateTimer->setInterval(1000);
    connect(m_lineRateTimer, &QTimer::timeout, this, &ConnectionControls::updateLineRate);
}

ConnectionControls::~ConnectionControls() = default;

void ConnectionControls::addTo(QToolBar *toolbar)
{
    toolbar->addWidget(new QLabel(u" Port: "_s));
    toolbar->addWidget(m_portCombo);
    toolbar->addWidget(new QLabel(u" Baud: "_s));
    toolbar->addWidget(m_baudCombo);
    m_connectButton->setIconSize(toolbar->iconSize());
    toolbar->addWidget(m_connectButton);
}

// Fills in the controls and then acts as a click on Connect. A baudRate of 0 or less keeps the
// rate that is shown.
void ConnectionControls::connectTo(const QString &portName, int baudRate)
{
    m_portCombo->setCurrentText(portName);
    if (baudRate > 0)
        m_baudCombo->setCurrentText(QString::number(baudRate));
    if (source()->isOpen())
        source()->close();
    // connectClicked() disconnects when something is open or waiting, so both must be ended first.
    // This comes after close(), because a portClosed signal during it would set m_waiting again.
    m_waiting = false;
    m_retryTimer->stop();
    connectClicked();
}

// A network source stays current after Disconnect, until a serial connect drops it or another
// network source replaces it.
LineSource *ConnectionControls::source() const
{
    if (m_network)
        return m_network.get();
    return m_serial;
}

void ConnectionControls::connectClicked()
{
    qCDebug(lcWindow) << "Connect clicked";
    // While waiting for a lost port nothing is open, yet the click must still end the retries.
    if (source()->isOpen() || m_waiting) {
        source()->close();
        onPortClosed();
        return;
    }
    const QString address = m_portCombo->currentText().trimmed();
    if (SourceAddress::isNetwork(address)) {
        if (connectNetwork(address))
            showOpen();
        return;
    }
    // From here on source() is the serial manager, which showOpen() needs for its line count. This
    // holds even if the rate is then refused.
    dropNetworkSource();
    SerialSettings settings;
    settings.portName = m_portCombo->currentText();
    // A typed rate is taken as it stands when it is a positive whole number;
    // anything else is refused rather than replaced by another rate.
    bool ok = false;
    const QString typed = m_baudCombo->currentText().trimmed();
    // "fast" and "9600.5" leave ok false, while "-9600" converts and is caught by the range check.
    settings.baudRate = typed.toInt(&ok);
    if (!ok || settings.baudRate <= 0) {
        QMessageBox::warning(m_window, u"Serial"_s, u"Invalid baud rate: %1"_s.arg(typed));
        return;
    }
    qCDebug(lcWindow) << settings.portName;
    qCDebug(lcWindow) << settings.baudRate;
    if (m_serial->open(settings)) {
        // Kept only after a successful open, so retryOpen() uses settings that have worked,
        // whatever the combo boxes say by then.
        m_settings = settings;
        showOpen();
    } else {
        qCDebug(lcWindow) << "Not open";
    }
}

// The files are read at the next MQTT connect; a connection already open is not affected.
void ConnectionControls::setMqttFiles(const QString &passwordFile, const QString &caFile)
{
    m_mqttPasswordFile = passwordFile;
    m_mqttCaFile = caFile;
}

// Address and security are settled before the old source is dropped, so a mistyped address leaves
// that source in place.
bool ConnectionControls::connectNetwork(const QString &text)
{
    QString error;
    const auto address = SourceAddress::parse(text, &error);
    // Other kinds get an empty MqttSecurity so that they pass the check below. If the address did
    // not parse, load() is not called and the parse error stays in place.
    const auto security = address && address->kind == SourceAddress::Mqtt
                              ? MqttSecurity::load(m_mqttPasswordFile, m_mqttCaFile, &error)
                              : std::make_optional(MqttSecurity{});
    if (!address || !security) {
        m_statusBar->showMessage(error, 5000);
        return false;
    }
    dropNetworkSource();
    m_network = createNetworkSource(*address, *security);
    NetworkSource *network = m_network.get();
    const QString kind = address->kindName();
    connect(network, &LineSource::errorOccurred, this, [this, kind](const QString &message) {
        m_statusBar->showMessage(u"%1: %2"_s.arg(kind, message), 5000);
    });
    connect(network, &LineSource::connected, this, [this, network, kind] {
        m_statusBar->showMessage(u"%1: %2"_s.arg(kind, network->connectionText()), 5000);
    });
    connect(network, &LineSource::droppedBytesChanged, this, &ConnectionControls::updateDropped);
    connect(network, &LineSource::droppedMessagesChanged, this, &ConnectionControls::updateDropped);
    // Sent before open(), so that listeners can attach to the new source before its first lines
    // arrive.
    emit sourceChanged(network);
    if (network->open())
        return true;
    dropNetworkSource();
    return false;
}

// The old source is already destroyed when sourceChanged() goes out, so a listener must not touch
// it any more. Replacing one network source by another therefore signals twice: first the serial
// manager, then the new source.
void ConnectionControls::dropNetworkSource()
{
    if (!m_network)
        return;
    m_network.reset();
    emit sourceChanged(m_serial);
}

// Zero counts are left out: 512 bytes and no messages give "512 bytes dropped", and no losses at
// all an empty label.
void ConnectionControls::updateDropped()
{
    const LineSource *current = source();
    QStringList parts;
    if (const qint64 bytes = current->droppedBytes())
        parts << u"%1 bytes dropped"_s.arg(bytes);
    if (const qint64 messages = current->droppedMessages())
        parts << u"%1 messages dropped"_s.arg(messages);
    m_droppedLabel->setText(parts.join(u", "_s));
}

void ConnectionControls::showOpen()
{
    m_connectButton->setText(u"Disconnect"_s);
    // Lines counted before this moment must not show up in the first second's rate.
    m_lastLineCount = source()->linesReceived();
    updateDropped();
    m_lineRateLabel->setText(u"0 lines/s"_s);
    m_lineRateTimer->start();
}

void ConnectionControls::onSerialError(const QString &message)
{
    // Each failed retry would say the same again.
    if (m_waiting)
        return;
    m_statusBar->showMessage(u"Serial: %1"_s.arg(message), 5000);
}

void ConnectionControls::onPortClosed()
{
    m_waiting = false;
    m_retryTimer->stop();
    m_connectButton->setText(u"Connect"_s);
    m_lineRateTimer->stop();
    m_lineRateLabel->clear();
    m_droppedLabel->clear();
}

// The button keeps saying "Disconnect", and a click on it now ends the waiting. The rate timer is
// stopped because its next tick would overwrite the waiting text.
void ConnectionControls::onDeviceLost()
{
    m_waiting = true;
    m_lineRateTimer->stop();
    m_lineRateLabel->setText(u"waiting for %1…"_s.arg(m_settings.portName));
    m_retryTimer->start();
}

void ConnectionControls::retryOpen()
{
    // m_waiting stays set during open(), which keeps onSerialError() quiet. After a failure the
    // timer runs on and tries again a second later.
    if (!m_waiting || !m_serial->open(m_settings))
        return;
    m_waiting = false;
    m_retryTimer->stop();
    showOpen();
    m_statusBar->showMessage(u"Serial: reconnected to %1"_s.arg(m_settings.portName), 3000);
}

void ConnectionControls::updateLineRate()
{
    const LineSource *current = source();
    const qint64 lines = current->linesReceived();
    // A count that went from 1200 to 1250 since the last tick shows as 50 lines/s.
    const qint64 rate = lines - m_lastLineCount;
    m_lastLineCount = lines;
    // Lines that arrived in the last second are still shown as a rate, even if the connection has
    // gone since.
    if (!current->isConnected() && rate == 0) {
        QString text = u"waiting for %1\u2026"_s.arg(current->address());
        if (m_network && m_network->failedAttempts() > 0)
            text += u" (%1 failed tries)"_s.arg(m_network->failedAttempts());
        m_lineRateLabel->setText(text);
    } else
        m_lineRateLabel->setText(u"%1 lines/s"_s.arg(rate));
}
