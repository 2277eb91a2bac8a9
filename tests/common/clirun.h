#pragma once

// Runs polaxis-cli (POLAXIS_CLI, set by the test's CMake target) and keeps
// what it left behind.

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <functional>

struct CliRun
{
    int status = -1; // -1: did not finish, or crashed
    QByteArray out;
    QByteArray err;
};

// childSetup runs in the child before polaxis-cli starts (limits, say).
inline CliRun runCli(const QStringList &arguments, const std::function<void()> &childSetup = {})
{
    QProcess process;
    if (childSetup)
        process.setChildProcessModifier(childSetup);
    process.start(QStringLiteral(POLAXIS_CLI), arguments);
    CliRun run;
    if (!process.waitForFinished(30000))
        return run;
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}
