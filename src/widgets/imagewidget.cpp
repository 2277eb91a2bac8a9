/*
 * A picture arrives by one of three routes: the stored configuration, the dialog's path field, or
 * a drop. The file routes all pass through loadPicture(), which replaces m_picture only after a
 * successful read, while dropped image data is assigned directly and leaves m_path empty. Paths
 * are resolved against the project folder just before reading and turned relative again for
 * saving. Painting works from the pixmap in memory alone, so a repaint reads no file.
 */
#include "imagewidget.h"

#include "layout/configvalues.h"
#include "picturereader.h"
#include "signals/projectdefinitions.h"

#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace ConfigValues;

namespace {
const QColor hintColour(160, 160, 164);

// Text is dropped as a URL only when it reads as one with a scheme; plain
// words and sentences are refused while they are dragged.
QUrl urlInText(const QString &text)
{
    // A single word such as "hello" is still a valid relative URL, so the scheme test is what
    // refuses it. The empty QUrl returned then is invalid, which is what callers check.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() ? url : QUrl();
}

bool offersSomethingToShow(const QMimeData *mime)
{
    // URL lists and image data pass by their kind alone; their contents are looked at only when
    // they are dropped.
    return mime
           && (mime->hasUrls() || mime->hasImage()
               || (mime->hasText() && urlInText(mime->text()).isValid()));
}

// Dropped image data as a picture, or a null one when it holds none or one
// larger than a picture file may be.
QPixmap pictureFromImageData(const QVariant &data)
{
    // Data that is neither a pixmap nor convertible to an image gives a null QImage, and with it a
    // null pixmap on either branch.
    if (data.typeId() == QMetaType::QPixmap) {
        const QPixmap pixmap = data.value<QPixmap>();
        return PictureReader::fitsLimits(pixmap.size()) ? pixmap : QPixmap();
    }
    const QImage image = data.value<QImage>();
    return PictureReader::fitsLimits(image.size()) ? QPixmap::fromImage(image) : QPixmap();
}
} // namespace

ImageWidget::ImageWidget(QWidget *parent)
    : DashboardWidget(parent)
    , m_borderColour(30, 30, 30)
{
    setAcceptDrops(true);
    setMinimumSize(80, 60);
}

void ImageWidget::setValue(double) {}

void ImageWidget::setValueForSignal(const QString &, double) {}

QString ImageWidget::typeName() const
{
    return u"Image"_s;
}

bool ImageWidget::usesSignals() const
{
    return false;
}

QString ImageWidget::resolvedPath(const QString &path)
{
    const QString folder = projectFolder();
    if (folder.isEmpty() || path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    // The parts are only joined: "/proj" and "img/a.png" give "/proj/img/a.png", whether or not
    // that file exists.
    return QDir(folder).filePath(path);
}

QString ImageWidget::storedPath(const QString &path)
{
    const QString folder = projectFolder();
    if (folder.isEmpty() || path.isEmpty() || !QDir::isAbsolutePath(path))
        return path;
    // With the folder "/proj", "/proj/img/a.png" becomes "img/a.png" and "/pics/a.png" becomes
    // "../pics/a.png".
    return QDir(folder).relativeFilePath(path);
}

bool ImageWidget::loadPicture(const QString &file)
{
    // Read into a local image first, so that a failure leaves m_picture as it was.
    const QImage image = PictureReader::read(file, &m_loadError);
    if (image.isNull()) {
        qDebug("Image not shown: %s", qUtf8Printable(m_loadError));
        return false;
    }
    m_loadError.clear();
    m_picture = QPixmap::fromImage(image);
    return true;
}

void ImageWidget::setConfiguredPath(const QString &path)
{
    if (path.isEmpty()) {
        m_picture = QPixmap();
        m_loadError.clear();
    } else {
        loadPicture(resolvedPath(path));
    }
    // Kept as given rather than resolved: the dialog shows the same text again, and applying it
    // resolves it against the folder in force at that time.
    m_path = path;
}

void ImageWidget::loadConfig(const QJsonObject &config)
{
    QString path;
    if (readString(config, "path"_L1, path))
        setConfiguredPath(path);
    // Mode and opacity are taken without a range check here; targetRect() answers an unknown mode
    // with an empty rectangle and paintEvent() clamps the opacity.
    readInt(config, "mode"_L1, m_mode);
    readInt(config, "opacity"_L1, m_opacity);
    readBool(config, "border"_L1, m_border);
}

QJsonObject ImageWidget::saveConfig() const
{
    // Only the path is stored, no pixels, so a picture dropped as image data is saved with an
    // empty path.
    return QJsonObject{
        {u"path"_s, storedPath(m_path)},
        {u"mode"_s, m_mode},
        {u"opacity"_s, m_opacity},
        {u"border"_s, m_border},
    };
}

void ImageWidget::buildConfigForm(QFormLayout *form, QWidget *parent)
{
    auto *pathRow = new QWidget(parent);
    auto *rowLayout = new QHBoxLayout(pathRow);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    m_pathEdit = new QLineEdit(m_path, pathRow);
    auto *browse = new QPushButton(u"Browse\u2026"_s, pathRow);
    rowLayout->addWidget(m_pathEdit);
    rowLayout->addWidget(browse);
    // The dialog may outlive the widget; the button then does nothing.
    connect(browse, &QPushButton::clicked, browse, [self = QPointer<ImageWidget>(this), parent] {
        if (self)
            self->chooseFile(parent);
    });
    form->addRow(u"Image:"_s, pathRow);

    m_modeEdit = new QComboBox(parent);
    // The index is stored as the mode number, so the order must match the Mode enum: "Cover" is
    // entry 1 and Mode 1.
    m_modeEdit->addItems({u"Contain"_s, u"Cover"_s, u"Stretch"_s, u"Actual size"_s});
    m_modeEdit->setCurrentIndex(m_mode);
    form->addRow(u"Scale:"_s, m_modeEdit);

    m_opacityEdit = new QSlider(Qt::Horizontal, parent);
    // A stored opacity of 5 shows as 10 here and becomes 10 once the form is applied.
    m_opacityEdit->setRange(10, 100);
    m_opacityEdit->setValue(m_opacity);
    form->addRow(u"Opacity:"_s, m_opacityEdit);
}

void ImageWidget::chooseFile(QWidget *dialog)
{
    const QString folder = projectFolder();
    const QString start = folder.isEmpty()
                              ? QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)
                              : folder;
    const QString file = QFileDialog::getOpenFileName(dialog, u"Choose image"_s, start,
                                                      u"Images (*.png *.jpg *.jpeg *.bmp *.gif)"_s);
    // Empty after a cancel. The edit can also have been destroyed while the file dialog ran its
    // own event loop.
    if (file.isEmpty() || !m_pathEdit)
        return;
    m_pathEdit->setText(storedPath(QFileInfo(file).absoluteFilePath()));
}

// The editors are null before a form is built and after it is destroyed; a missing one leaves its
// setting alone. A path that is not empty is loaded again even when unchanged, which picks up a
// file altered on disk.
void ImageWidget::applyConfigForm()
{
    if (m_pathEdit) {
        // An empty path clears the picture, except one that was empty
        // already: a picture dropped as image data has no file to name and
        // must survive a change of its scale or opacity.
        const QString path = m_pathEdit->text().trimmed();
        if (!path.isEmpty() || !m_path.isEmpty())
            setConfiguredPath(path);
    }
    if (m_modeEdit)
        m_mode = m_modeEdit->currentIndex();
    if (m_opacityEdit)
        m_opacity = m_opacityEdit->value();
    update();
}

void ImageWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (!offersSomethingToShow(event->mimeData())) {
        event->ignore();
        return;
    }
    // Forced to a copy, so that a source offering a move does not remove its original.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ImageWidget::dragMoveEvent(QDragMoveEvent *event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void ImageWidget::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (!mime) {
        event->ignore();
        return;
    }

    // URLs come first, then image data, then text; each later branch runs only while file is still
    // empty.
    QString file;
    if (mime->hasUrls()) {
        const QList<QUrl> urls = mime->urls();
        const auto local = std::find_if(urls.cbegin(), urls.cend(),
                                        [](const QUrl &url) { return url.isLocalFile(); });
        if (local != urls.cend())
            file = local->toLocalFile();
        else if (!urls.isEmpty())
            file = urls.first().toString(); // no local file: nothing will load
    }
    if (file.isEmpty() && mime->hasImage()) {
        const QPixmap pixmap = pictureFromImageData(mime->imageData());
        if (!pixmap.isNull()) {
            // The old path would otherwise be saved as the source of a picture it does not name.
            m_path.clear();
            m_loadError.clear();
            m_picture = pixmap;
            update();
            event->setDropAction(Qt::CopyAction);
            event->accept();
            return;
        }
    }
    if (file.isEmpty() && mime->hasText()) {
        const QUrl url = urlInText(mime->text());
        if (url.isLocalFile())
            file = url.toLocalFile();
    }
    if (file.isEmpty()) {
        event->ignore();
        return;
    }

    // Unlike a configured path, a dropped one is kept only when it loads, so a failed drop changes
    // neither path nor picture.
    if (loadPicture(file))
        m_path = file;
    update();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

QRect ImageWidget::targetRect(const QSize &widget, const QSize &picture, int mode)
{
    // A 100 x 60 widget gives an area of 96 x 56 at (2, 2) with its centre at (49, 29). A 200 x
    // 100 picture becomes 96 x 48 under Contain and 112 x 56 under Cover, where it starts at x =
    // -7 and is cut off at both sides.
    const QRect area = QRect(QPoint(0, 0), widget).adjusted(2, 2, -2, -2);
    const QPoint centre((area.left() + area.right()) / 2, (area.top() + area.bottom()) / 2);
    auto centred = [&centre](const QSize &size) {
        return QRect(centre - QPoint(size.width() / 2, size.height() / 2), size);
    };
    switch (mode) {
    case Contain:
        return centred(picture.scaled(area.size(), Qt::KeepAspectRatio));
    case Cover:
        return centred(picture.scaled(area.size(), Qt::KeepAspectRatioByExpanding));
    case Stretch:
        return area;
    case ActualSize:
        return QRect(area.topLeft(), picture);
    default:
        return QRect();
    }
}

void ImageWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    if (m_picture.isNull()) {
        painter.setPen(hintColour);
        // Wrapped rather than cut at both ends in a small widget.
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                         u"Drop image or choose file\u2026"_s);
        return;
    }

    painter.setOpacity(std::clamp(m_opacity, 0, 100) / 100.0);
    const qreal ratio = m_picture.devicePixelRatio();
    // The layout works in logical pixels: 200 device pixels at a ratio of 2 count as 100.
    const QSize pictureSize(qRound(m_picture.width() / ratio), qRound(m_picture.height() / ratio));
    const QRect target = targetRect(size(), pictureSize, m_mode);
    if (!target.isEmpty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(target, m_picture);
    }

    if (m_border) {
        // Back to full opacity, so that the frame does not fade with the picture.
        painter.setOpacity(1);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(m_borderColour, 1));
        // A one-pixel outline covers one column and row more than the size given; without the -1
        // its right and bottom edges would fall outside the widget.
        painter.drawRect(0, 0, width() - 1, height() - 1);
    }
}
