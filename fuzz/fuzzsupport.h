#pragma once

// What the fuzz targets share: a failed check ends the run as a crash does,
// so that libFuzzer keeps the input; and inputs reach the parsers through a
// real file, as they do in the dashboard.

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

inline void check(bool condition)
{
    if (!condition)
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
