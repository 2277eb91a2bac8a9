#pragma once

#include <QDialog>

// The welcome dialog shown at start-up when no project was named on the
// command line. Open accepts, Cancel or closing rejects, and "New Project…"
// ends it with NewProject.
class ProjectIntroDialog : public QDialog
{
    Q_OBJECT

public:
    enum Result { NewProject = 2 };

    explicit ProjectIntroDialog(QWidget *parent = nullptr);
};
