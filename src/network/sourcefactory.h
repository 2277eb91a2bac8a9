#pragma once

#include "network/mqttsecurity.h"
#include "network/sourceaddress.h"

#include <memory>

class NetworkSource;
class QObject;

// The network source for a tcp://, udp://, mqtt:// or mqtts:// address,
// not yet opened; null for a serial port.
std::unique_ptr<NetworkSource> createNetworkSource(const SourceAddress &address,
                                                   const MqttSecurity &security);
