/*
 * Collects the password and the CA file for a broker connection, or returns null with a message
 * when one cannot be used. A named password file wins over the environment variable, and a bad one
 * ends the load without falling back to it.
 */
#include "mqttsecurity.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 MaxPasswordFileSize = 4096;

} // namespace

std::optional<MqttSecurity> MqttSecurity::load(const QString &passwordFile, const QString &caFile,
                                               QString *error)
{
    MqttSecurity security;
    security.caFile = caFile;
    if (!caFile.isEmpty() && !QFileInfo(caFile).isFile()) {
        *error = u"The certificate authority file %1 is not a readable file."_s.arg(caFile);
        return std::nullopt;
    }
    if (passwordFile.isEmpty()) {
        // A variable that is set but empty gives an empty password, not a missing one;
        // MqttClient::start() treats the two differently.
        if (qEnvironmentVariableIsSet("POLAXIS_MQTT_PASSWORD"))
            security.password = qgetenv("POLAXIS_MQTT_PASSWORD");
        return security;
    }
    // A password others can read is no secret; refusing it makes the
    // mistake visible before it is relied on.
    struct stat info = {};
    const QByteArray path = QFile::encodeName(passwordFile);
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = u"The password file %1 is not a regular file."_s.arg(passwordFile);
        return std::nullopt;
    }
    // One bit for group or others is enough to refuse: mode 0640 leaves 040 here, 0600 leaves 0.
    if (info.st_mode & (S_IRWXG | S_IRWXO)) {
        *error = u"The password file %1 may be read by others: allow its owner only "
                 "(chmod 600 %1)."_s.arg(passwordFile);
        return std::nullopt;
    }
    QFile file(passwordFile);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MaxPasswordFileSize) {
        *error = u"Cannot read the password file %1."_s.arg(passwordFile);
        return std::nullopt;
    }
    QByteArray password = file.readAll();
    // The one line of the file, without its line end.
    if (const qsizetype end = password.indexOf('\n'); end >= 0)
        password.truncate(end);
    // Checked after the cut at the line feed, so "abc\r\n" becomes "abc". Spaces are kept as part
    // of the password.
    if (password.endsWith('\r'))
        password.chop(1);
    security.password = password;
    return security;
}
