#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

// The recording fixtures: one folder per case in tests/playback/recordings,
// holding what the device sends (device.txt) and the recording it must
// give, byte for byte (expected.rec).
inline QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct RecordingFixture
{
    QByteArray device;
    QByteArray expected;
};

// A _data() table with one row per case, in the column "folder".
inline void addRecordingFixtureRows()
{
    QTest::addColumn<QString>("folder");
    const QDir fixtures(QStringLiteral(POLAXIS_SOURCE_DIR "/tests/playback/recordings"));
    for (const QString &name : fixtures.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QTest::newRow(qPrintable(name)) << fixtures.filePath(name);
}

inline RecordingFixture recordingFixture(const QString &folder)
{
    return {readFileBytes(folder + QStringLiteral("/device.txt")),
            readFileBytes(folder + QStringLiteral("/expected.rec"))};
}
