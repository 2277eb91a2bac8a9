#pragma once

// What the fuzz targets share: a failed check ends the run as a crash does,
// so that libFuzzer keeps the input; and inputs reach the parsers through a
// real file, as they do in the dashboard.

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// The line of the failed check is printed, so that a crash report says
// which promise broke.
inline void check(bool condition, const char *file = __builtin_FILE(), int line = __builtin_LINE())
{
    if (condition)
        return;
    std::fprintf(stderr, "check failed at %s:%d\n", file, line);
    std::abort();
}

// Writes the input to this process's own file in the temporary folder (one
// per process, so parallel fuzzing jobs do not share it) and returns its path.
inline QString writeInputFile(const uint8_t *data, size_t size, const char *suffix)
{
    static const QString path = QDir::temp().filePath(
        QStringLiteral("polaxis-fuzz-%1%2").arg(::getpid()).arg(QLatin1StringView(suffix)));
    QFile file(path);
    check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    check(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    return path;
}
