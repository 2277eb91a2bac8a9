#include "playbackcontrols.h"

#include "clickablelabel.h"
#include "toolbarstyle.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QToolBar>

using namespace Qt::StringLiterals;

PlaybackControls::PlaybackControls(QObject *parent)
    : QObject(parent)
    , m_speedBox(new QDoubleSpinBox)
    , m_useRecordingDefinitionsBox(new QCheckBox(u"Use recording\u2019s definitions"_s))
    , m_fileLabel(new ClickableLabel(u"No file selected"_s))
    , m_positionSlider(new QSlider(Qt::Horizontal))
    , m_timeLabel(new QLabel(u"0.0"_s))
    , m_seekTimer(new QTimer(this))
{
    m_speedBox->setRange(0.01, 100);
    m_speedBox->setSingleStep(0.1);
    m_speedBox->setDecimals(2);
    m_speedBox->setValue(1);
    m_useRecordingDefinitionsBox->setToolTip(
        u"If checked, playback uses the signal definitions saved with the recording (if available)."_s);
    m_fileLabel->setCursor(Qt::PointingHandCursor);
    m_positionSlider->setRange(0, sliderMaxSteps);
    m_positionSlider->setMinimumWidth(300);
    m_positionSlider->setMaximumWidth(500);
    m_seekTimer->setSingleShot(true);
}

void PlaybackControls::addSpeedTo(QToolBar *toolbar)
{
    toolbar->addWidget(new QLabel(u"Speed:"_s));
    toolbar->addWidget(m_speedBox);
}

void PlaybackControls::addDefinitionsBoxTo(QToolBar *toolbar)
{
    toolbar->addWidget(m_useRecordingDefinitionsBox);
}

void PlaybackControls::addPositionTo(QToolBar *toolbar)
{
    toolbar->addWidget(toolbarSpacer(20));
    toolbar->addWidget(m_fileLabel);
    toolbar->addWidget(toolbarSpacer(20));
    toolbar->addWidget(m_positionSlider);
    toolbar->addWidget(toolbarSpacer(20));
    toolbar->addWidget(m_timeLabel);
}

void PlaybackControls::setPlaybackFile(const QString &path)
{
    m_playbackFile = path;
    updatePlaybackFileDisplay();
}

void PlaybackControls::updatePlaybackFileDisplay()
{
    const QString name = QFileInfo(m_playbackFile).fileName();
    m_fileLabel->setText(name.isEmpty() ? u"No file selected"_s : name);
    m_fileLabel->setToolTip(m_playbackFile);
}

bool PlaybackControls::useRecordingDefinitions() const
{
    return m_useRecordingDefinitionsBox->isChecked();
}
