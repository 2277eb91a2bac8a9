#pragma once

#include <QDialog>

// The welcome dialog shown at start-up when no project was named on the
// command line. Open accepts, Cancel or closing rejects.
class ProjectIntroDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ProjectIntroDialog(QWidget *parent = nullptr);
};
