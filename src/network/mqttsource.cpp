/*
 * Joins an MqttClient to the life cycle of NetworkSource. open() builds and wires a fresh client,
 * beginOpen() calls back into connectNow() to start it, and close() destroys it through
 * disconnectNow().
 */
#include "mqttsource.h"

using namespace Qt::StringLiterals;

MqttSource::MqttSource(const SourceAddress &address, const MqttSecurity &security, QObject *parent)
    : NetworkSource(address, parent)
    , m_security(security)
{}

MqttSource::~MqttSource() = default;

bool MqttSource::open()
{
    close();
    m_client = std::make_unique<MqttClient>(sourceAddress(), m_security);
    m_client->setSubscription(sourceAddress().topic, 1);
    connect(m_client.get(), &MqttClient::connected, this, &MqttSource::reportConnected);
    // False keeps the base class's retry timer out of it, since the client's thread reconnects by
    // itself.
    connect(m_client.get(), &MqttClient::connectionFailed, this,
            [this](const QString &reason) { reportFailure(reason, false); });
    connect(m_client.get(), &MqttClient::messageReceived, this, [this](const QByteArray &payload) {
        feed(payload);
        finishMessage();
    });
    connect(m_client.get(), &MqttClient::messageDropped, this, &MqttSource::countDroppedMessage);
    beginOpen();
    // connectNow() has already run inside beginOpen(); if the client could not be set up, the
    // source is closed again by now.
    return isOpen();
}

void MqttSource::connectNow()
{
    QString error;
    if (!m_client->start(&error)) {
        // This destroys m_client, so only the local error text is used afterwards.
        close();
        emit errorOccurred(u"Cannot connect to %1: %2"_s.arg(address(), error));
    }
}

void MqttSource::disconnectNow()
{
    // Its queued signals go with it.
    m_client.reset();
}

QString MqttSource::reachedText(bool again) const
{
    return u"%1, subscribed to %2"_s.arg(NetworkSource::reachedText(again), sourceAddress().topic);
}
