#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What a broker connection needs besides its address: the password (from
// POLAXIS_MQTT_PASSWORD or a file only its owner may read, never from a
// command line or the settings) and the authority that vouches for an
// mqtts broker (the system's, unless a CA file is named). There is no way
// to turn certificate checks off.
struct MqttSecurity
{
    std::optional<QByteArray> password;
    QString caFile; // empty: the system's certificate authorities

    // Reads the password from passwordFile when it is given, else from the
    // environment. Null with a message when the file is unsafe or
    // unreadable.
    static std::optional<MqttSecurity> load(const QString &passwordFile, const QString &caFile,
                                            QString *error);
};
