#pragma once

#include "common/recordingfixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

// `polaxis-cli record` as a child process, for tests that record from a
// pseudo-terminal. Define POLAXIS_CLI as the path of polaxis-cli.
class RecordProcess
{
public:
    // A project folder holding a small definitions file.
    static bool makeProject(const QString &dir)
    {
        QFile file(QDir(dir).filePath(QStringLiteral("dashboard_signals.def")));
        return file.open(QIODevice::WriteOnly) && file.write(definitions()) == definitions().size();
    }
    static QByteArray definitions()
    {
        return QByteArrayLiteral("DASHBOARD_MAPPING(RAW, 0, 1)\n"
                                 "DASHBOARD_SIGNAL(rpm, \"Engine speed\", RAW)\n"
                                 "DASHBOARD_SIGNAL(seq, \"Line number\", RAW)\n");
    }

    // Starts recording `port` into `project`; true once the recording's
    // path has been printed, that is the port and the file are open.
    bool start(const QString &project, const QString &port, const QStringList &extra = {})
    {
        process.start(QStringLiteral(POLAXIS_CLI),
                      QStringList{QStringLiteral("record"), QStringLiteral("--project"), project,
                                  QStringLiteral("--port"), port}
                          + extra);
        while (!process.canReadLine()) {
            if (!process.waitForReadyRead(10000))
                return false;
        }
        path = QString::fromLocal8Bit(process.readLine()).trimmed();
        return !path.isEmpty();
    }

    QByteArray recorded() const { return readFileBytes(path); }

    QProcess process;
    QString path; // of the recording
};
