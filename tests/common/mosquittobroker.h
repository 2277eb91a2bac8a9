/*
 * Construction does all the setup: it picks the ports, fills the temporary folder and starts the
 * broker, each step running only if the one before it succeeded. The outcome is kept for
 * isReady(), which a test has to check before it connects, since the constructor reports failure
 * in no other way. After that a test can end the broker with stop() or kill() and call start()
 * again, which reuses the same folder, configuration and ports. The waits block the calling thread
 * and need no running event loop. Destruction stops the broker before the folder is removed.
 */
#pragma once

// A Mosquitto broker of the test's own: its configuration, certificates and
// password file in a temporary folder, three listeners on free loopback
// ports (plain and anonymous, TLS with a certificate authority made here
// with openssl, and plain with a password file made by mosquitto_passwd),
// started and stopped as a child process by its process id.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <pwd.h>
#include <unistd.h>

class MosquittoBroker
{
public:
    static constexpr const char *User = "bench";
    static constexpr const char *Password = "s3cret-word";

    MosquittoBroker()
    {
        {
            // Held together, so that the three differ.
            QTcpServer servers[3];
            // Pairs each server with the member that receives its port, so index 0 is the plain
            // listener, 1 the TLS one and 2 the one with passwords.
            quint16 *ports[] = {&plainPort, &tlsPort, &passwordPort};
            for (int n = 0; n < 3; ++n) {
                // Port 0 lets the system choose a free port, which serverPort() then reads back.
                // The servers close at the end of this block, before the broker has to bind the
                // same ports.
                servers[n].listen(QHostAddress::LocalHost, 0);
                *ports[n] = servers[n].serverPort();
            }
        }
        // start() has to come last, because the configuration it passes to the broker names the
        // certificate and password files made by the earlier steps.
        m_ready =
            m_dir.isValid() && makeCertificates() && makePasswordFile() && writeConfig() && start();
    }
    ~MosquittoBroker() { stop(); }
    MosquittoBroker(const MosquittoBroker &) = delete;
    MosquittoBroker &operator=(const MosquittoBroker &) = delete;

    // Tells how the construction went; a later kill(), stop() or start() does not change it.
    bool isReady() const { return m_ready; }
    QString caFile() const { return m_dir.filePath(QStringLiteral("ca.crt")); }
    // A certificate authority that signed nothing the broker holds.
    QString otherCaFile() const { return m_dir.filePath(QStringLiteral("other-ca.crt")); }
    QString folder() const { return m_dir.path(); }

    QString plainUrl(const QString &topic) const
    {
        return QStringLiteral("mqtt://127.0.0.1:%1/%2").arg(plainPort).arg(topic);
    }

    // Starts the broker (again, on the same ports); true once every
    // listener takes connections.
    bool start()
    {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // Debian puts the broker in /usr/sbin, which a user's PATH may lack.
        QString broker = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
        if (broker.isEmpty())
            broker = QStandardPaths::findExecutable(
                QStringLiteral("mosquitto"),
                {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
        m_process.start(broker.isEmpty() ? QStringLiteral("mosquitto") : broker,
                        {QStringLiteral("-c"), m_dir.filePath(QStringLiteral("mosquitto.conf"))});
        if (!m_process.waitForStarted(5000))
            return false;
        // One deadline covers all three listeners: if the first takes 7 seconds to open, about 3
        // are left for the other two.
        const QDeadlineTimer deadline(10000);
        for (quint16 port : {plainPort, tlsPort, passwordPort}) {
            while (!accepts(port)) {
                if (deadline.hasExpired() || m_process.state() != QProcess::Running)
                    return false;
                QThread::msleep(20);
            }
        }
        return true;
    }

    // Ends the broker at once, as a crash or a pulled cable would.
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Waiting here lets QProcess notice the exit, so that a following start() finds it no
        // longer running.
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Asks the broker to exit by itself and falls back to kill() when it has not done so
        // within 5 seconds.
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            kill();
    }

    // Reading takes the output out of the buffer, so each call returns only what was not returned
    // before. It holds both output channels, which start() merges.
    QByteArray log() { return m_process.readAll(); }

    // Runs a program of the Mosquitto or OpenSSL tools; true when it
    // exits with 0.
    static bool run(const QString &program, const QStringList &arguments,
                    const QByteArray &input = {})
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForStarted(5000))
            return false;
        process.write(input);
        // Closing the channel gives the program an end of input, so one that reads until then does
        // not wait forever.
        process.closeWriteChannel();
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
               && process.exitCode() == 0;
    }

    quint16 plainPort = 0;
    quint16 tlsPort = 0;
    quint16 passwordPort = 0;

private:
    static bool accepts(quint16 port)
    {
        // The socket is local, so a successful probe is disconnected again on return.
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(200);
    }

    // The broker stays this user (root in CI) instead of changing to one
    // that cannot read the temporary folder.
    static QString userName()
    {
        const passwd *entry = ::getpwuid(::getuid());
        return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("root");
    }

    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    bool makeCertificates()
    {
        const QString openssl = QStringLiteral("openssl");
        // Without -nodes openssl would ask for a passphrase to encrypt the key, and the broker
        // would need it to load one.
        const auto selfSigned = [&](const char *key, const char *cert, const char *name) {
            return run(openssl,
                       {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                        QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                        QStringLiteral("-keyout"), path(key), QStringLiteral("-out"), path(cert),
                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                        QString::fromLatin1(name)});
        };
        QFile extensions(path("server.ext"));
        if (!extensions.open(QIODevice::WriteOnly)
            || extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n") < 0)
            return false;
        extensions.close();
        // The order matters for ca.key and ca.crt, which the last command uses to sign the
        // server's request. The second authority signs nothing here.
        return selfSigned("ca.key", "ca.crt", "/CN=Polaxis test authority")
               && selfSigned("other-ca.key", "other-ca.crt", "/CN=Someone else")
               && run(openssl,
                      {QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), path("server.key"),
                       QStringLiteral("-out"), path("server.csr"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1")})
               && run(openssl,
                      {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                       path("server.csr"), QStringLiteral("-CA"), path("ca.crt"),
                       QStringLiteral("-CAkey"), path("ca.key"), QStringLiteral("-CAcreateserial"),
                       QStringLiteral("-out"), path("server.crt"), QStringLiteral("-days"),
                       QStringLiteral("2"), QStringLiteral("-extfile"), path("server.ext")});
    }

    bool makePasswordFile()
    {
        // -c creates the file and -b takes the password from the arguments instead of prompting
        // for it.
        return run(QStringLiteral("mosquitto_passwd"),
                   {QStringLiteral("-c"), QStringLiteral("-b"), path("passwords"),
                    QString::fromLatin1(User), QString::fromLatin1(Password)});
    }

    bool writeConfig()
    {
        QFile config(path("mosquitto.conf"));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        // With per_listener_settings on, the allow_anonymous and password_file lines apply to the
        // listener above them; otherwise they would be shared by all three. arg() fills the lowest
        // placeholder left, not the first in the text: the ports take %1 to %3, and the last call
        // fills %4 to %8 in one pass, so the user name lands in the first line.
        const QString text = QStringLiteral("user %8\n"
                                            "per_listener_settings true\n"
                                            "persistence false\n"
                                            "log_dest stdout\n"
                                            "listener %1 127.0.0.1\n"
                                            "allow_anonymous true\n"
                                            "listener %2 127.0.0.1\n"
                                            "allow_anonymous true\n"
                                            "cafile %4\ncertfile %5\nkeyfile %6\n"
                                            "listener %3 127.0.0.1\n"
                                            "allow_anonymous false\n"
                                            "password_file %7\n")
                                 .arg(plainPort)
                                 .arg(tlsPort)
                                 .arg(passwordPort)
                                 .arg(path("ca.crt"), path("server.crt"), path("server.key"),
                                      path("passwords"), userName());
        return config.write(text.toUtf8()) > 0;
    }

    // Declared before the process and therefore destroyed after it.
    QTemporaryDir m_dir;
    QProcess m_process;
    bool m_ready = false;
};
