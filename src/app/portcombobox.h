#pragma once

#include <QComboBox>

// The port list: takes a typed port name or device path, and asks for a
// fresh list each time it is opened, so a device plugged in after start-up
// shows up without losing what is typed.
class PortComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit PortComboBox(QWidget *parent = nullptr);

    // Replaces the entries, keeping the current text unless it is empty.
    void setPorts(const QStringList &ports);
    void showPopup() override;

signals:
    void aboutToShowPopup();
};
