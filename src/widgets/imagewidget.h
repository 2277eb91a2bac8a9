#pragma once

#include "dashboardwidget.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>

class QComboBox;
class QLineEdit;
class QSlider;

// A still picture for the dashboard. It comes from the file picked in the
// dialog or from a drop (a file, raw image data, or a local file URL as
// text), and is shown with one of four scaling modes, an opacity and an
// optional frame. No signal feeds it.
//
// Configured paths may be relative to the project folder (projectFolder());
// they are resolved against it when read and written relative to it when
// saved. Files are only ever read, through PictureReader: one that is not a
// picture, is cut short or is too large leaves the current picture shown.
class ImageWidget : public DashboardWidget
{
    Q_OBJECT

public:
    // The scaling modes by their stored number.
    enum Mode { Contain = 0, Cover = 1, Stretch = 2, ActualSize = 3 };

    explicit ImageWidget(QWidget *parent = nullptr);

    void setValue(double value) override;
    void setValueForSignal(const QString &name, double value) override;
    QString typeName() const override;
    bool usesSignals() const override;

    void loadConfig(const QJsonObject &config) override;
    QJsonObject saveConfig() const override;

    void buildConfigForm(QFormLayout *form, QWidget *parent) override;
    void applyConfigForm() override;

    // The path as configured or dropped; empty for dropped image data.
    QString path() const { return m_path; }
    QPixmap picture() const { return m_picture; }
    int mode() const { return m_mode; }
    int opacity() const { return m_opacity; }
    bool border() const { return m_border; }
    // Why the latest file was not shown; empty after a successful load.
    QString loadError() const { return m_loadError; }

    // A relative path resolved against the project folder; other paths, and
    // every path while no project folder is set, as they are.
    static QString resolvedPath(const QString &path);
    // An absolute path relative to the project folder (with ".." where it
    // lies outside); other paths, and every path while no project folder is
    // set, as they are.
    static QString storedPath(const QString &path);

    // Where a picture of the given size is drawn in a widget of the given
    // size; an empty rectangle for an unknown mode.
    static QRect targetRect(const QSize &widget, const QSize &picture, int mode);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The configured path takes the text even when its file cannot be
    // shown, which keeps the current picture.
    void setConfiguredPath(const QString &path);
    bool loadPicture(const QString &file);
    void chooseFile(QWidget *dialog);

    QString m_path;
    QPixmap m_picture;
    QString m_loadError;
    int m_mode = Contain;
    int m_opacity = 100; // percent; drawn within 0..100
    bool m_border = false;
    QColor m_borderColour;

    QPointer<QLineEdit> m_pathEdit;
    QPointer<QComboBox> m_modeEdit;
    QPointer<QSlider> m_opacityEdit;
};
