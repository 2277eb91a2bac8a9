#pragma once

#include "network/mqttclient.h"
#include "network/networksource.h"

#include <memory>

// Subscribes to one topic of a broker (mqtt:// or mqtts://) and reads each
// message as one or more device lines; the end of a message ends its last
// line. The connection is retried by the client's own loop.
class MqttSource : public NetworkSource
{
    Q_OBJECT

public:
    MqttSource(const SourceAddress &address, const MqttSecurity &security,
               QObject *parent = nullptr);
    ~MqttSource() override;

    bool open() override;

protected:
    void connectNow() override;
    void disconnectNow() override;
    QString reachedText(bool again) const override;

private:
    MqttSecurity m_security;
    std::unique_ptr<MqttClient> m_client;
};
