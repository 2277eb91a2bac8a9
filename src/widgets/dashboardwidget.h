#pragma once

#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <utility>

class QFormLayout;

// Base of every widget that can sit on the dashboard. The factory creates
// widgets by type name, the canvas hosts each in a DashboardItem, routing and
// playback hand it values, the configuration dialog lets it add its own
// editors, and the layout file stores its type, signal list and config.
//
// A signal entry is a bare signal name ("speed") or a name and its label
// ("speed : Vehicle speed"); routing compares baseName() with signal names.
class DashboardWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DashboardWidget(QWidget *parent = nullptr);
    ~DashboardWidget() override;

    // Smallest size the hosting item may take: minimumSizeHint raised to at
    // least 80 x 60.
    virtual QSize minimumItemSize() const;

    virtual void setValue(double value) = 0;
    virtual QString typeName() const = 0;

    virtual void setValueForSignal(const QString &name, double value);
    // The entry point of live routing and playback; tSec is wall-clock
    // seconds live, recording seconds during playback.
    virtual void setValueForSignalAt(const QString &name, double value, double tSec);

    virtual bool supportsMultipleSignals() const;
    virtual bool usesSignals() const;

    virtual QString signalName() const;
    virtual QStringList signalNames() const;
    virtual void setSignalName(const QString &name);
    virtual void setSignalNames(const QStringList &names);

    virtual void loadConfig(const QJsonObject &config);
    virtual QJsonObject saveConfig() const;

    virtual void buildConfigForm(QFormLayout *form, QWidget *parent);
    virtual void applyConfigForm();

    // The text of a signal entry before its first ':', trimmed.
    static QString baseName(const QString &entry);
    // The name-and-label entry, as signal choosers show and store it.
    static QString signalEntry(const QString &name, const QString &label);

    // Base names of the signal list, kept in step with it so that routing
    // compares without building strings per value.
    const QStringList &signalBaseNames() const { return m_baseNames; }

    // Off, a widget that keeps parts of its drawing as images between paints
    // draws everything afresh on every paint, over the background the toolkit
    // fills in first: the plain way of drawing, which the kept images must
    // match pixel for pixel. On by default.
    void setKeepsDrawing(bool on);
    bool keepsDrawing() const { return m_keepsDrawing; }

    // A drawing (or anything else costly to work out, T) kept between paints
    // together with the key it was made for. The key holds everything the
    // drawing shows, so an equal key means the kept one is still right and
    // only a change the widget can see makes it again.
    template<typename Key, typename T = QImage>
    class Kept
    {
    public:
        // The kept value, first made again by make(T &) when it was never
        // made, was invalidated or was made for another key. make may reuse
        // the memory of what it replaces.
        template<typename Make>
        const T &get(Key key, Make &&make)
        {
            if (!m_valid || !(key == m_key)) {
                make(m_value);
                m_key = std::move(key);
                m_valid = true;
            }
            return m_value;
        }
        // The next get() makes the value again, whatever its key: for a
        // drawing made over another that was just made again.
        void invalidate() { m_valid = false; }
        const T &value() const { return m_value; }

    private:
        Key m_key{};
        T m_value{};
        bool m_valid = false;
    };

signals:
    // The signal list, and with it signalBaseNames(), changed.
    void signalNamesChanged();

protected:
    // Recomputes signalBaseNames() from signalNames(); a class that overrides
    // signalNames() calls it whenever its own names change.
    void updateBaseNames();

    // Asks for a repaint of the whole widget, as update() does. Values
    // arrive by the thousand between two frames; asking again before the
    // widget was painted costs nothing here, where each update() would walk
    // the canvas's dirty regions once more.
    void requestRepaint();
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;

    // For a widget that, while paintsOpaque(), covers every pixel itself
    // (its static parts kept as one opaque image, background included):
    // from then on the toolkit no longer fills the background before each
    // paint while it may, that is while the widget keeps its drawing and
    // its palette's window brush is a plain opaque colour in every group.
    void enableOpaquePainting();
    bool paintsOpaque() const { return testAttribute(Qt::WA_OpaquePaintEvent); }
    // The kept static parts of such a widget: one opaque image of the whole
    // widget, filled with the window colour and drawn by draw(QPainter &)
    // with a painter that starts as the widget's own, made again only when
    // key changes.
    template<typename Key, typename Draw>
    const QImage &keptBackdrop(Kept<Key> &kept, Key key, qreal ratio, Draw &&draw) const
    {
        return kept.get(std::move(key), [&](QImage &image) {
            resetOpaqueImage(image, ratio);
            QPainter painter(&image);
            startAsWidget(painter);
            draw(painter);
        });
    }

private:
    void updateOpaquePainting();
    // Makes image one of the widget's size in device pixels of the given
    // ratio and of the widget's resolution, filled with the window colour as
    // the toolkit fills the background; opaque and of the screen's pixel
    // format, so laying it down is a copy.
    void resetOpaqueImage(QImage &image, qreal ratio) const;
    // Sets a painter on such an image up as the widget's own painter starts:
    // its font, its text colour and its layout direction.
    void startAsWidget(QPainter &painter) const;

    QStringList m_signalNames;
    QStringList m_baseNames;
    bool m_repaintRequested = false;
    bool m_keepsDrawing = true;
    bool m_opaquePainting = false; // the widget can cover all its pixels
};
