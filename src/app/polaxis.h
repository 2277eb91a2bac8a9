#pragma once

#include <QMainWindow>
#include <QString>

#include <memory>

class SignalDefinitions;

// The dashboard's main window. It settles the project folder at start-up and
// owns the definitions that interpret incoming data.
class Polaxis : public QMainWindow
{
    Q_OBJECT

public:
    explicit Polaxis(QWidget *parent = nullptr);
    ~Polaxis() override;

    // Whether dir holds a dashboard_signals.def; false for an empty path.
    static bool hasDefinitionsFile(const QString &dir);

    bool applyProjectFolder(const QString &dir);
    bool loadSignalDefinitions(const QString &path);
    void createProjectSubfolders();
    void chooseProjectFolder();
    void restoreProjectFolder();

    QString projectDir() const { return m_projectDir; }
    SignalDefinitions *activeDefinitions() const { return m_activeDefinitions; }

signals:
    void signalsDefChanged(const QString &defPath);

private:
    void closeSoon();

    QString m_projectDir;
    // Interprets incoming and replayed data: the project's definitions, or a
    // recording's own while one is replayed with them.
    SignalDefinitions *m_activeDefinitions = nullptr;
    std::unique_ptr<SignalDefinitions> m_recordingDefinitions;
};
