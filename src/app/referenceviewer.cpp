/*
 * Shows one of two Markdown documents from the program's resources and swaps them in place when a
 * link between them is clicked. Text and window title both follow from one Reference value in
 * showFile, so they change together.
 */
#include "referenceviewer.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QTextBrowser>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ReferenceViewer::ReferenceViewer(Reference reference, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(u"referenceViewer"_s);
    auto *layout = new QVBoxLayout(this);
    m_browser = new QTextBrowser(this);
    // The browser would otherwise try to load a clicked link itself; anchorClicked is still
    // emitted.
    m_browser->setOpenLinks(false);
    layout->addWidget(m_browser);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The references link to each other by file name.
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        const QString name = url.fileName();
        // The slash makes the whole file name match, not just its ending. A link to anything else
        // does nothing.
        for (Reference other : {Reference::Definitions, Reference::LineProtocol}) {
            if (resourcePath(other).endsWith(u'/' + name))
                showFile(other);
        }
    });
    resize(760, 640);
    showFile(reference);
}

ReferenceViewer *ReferenceViewer::open(Reference reference, QWidget *parent)
{
    auto *viewer = new ReferenceViewer(reference, parent);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    // Returns at once. The caller's pointer is valid only until the user closes the window.
    viewer->QDialog::show();
    return viewer;
}

QString ReferenceViewer::resourcePath(Reference reference)
{
    return reference == Reference::Definitions ? u":/docs/definitions.md"_s
                                               : u":/docs/line-protocol.md"_s;
}

QString ReferenceViewer::title(Reference reference)
{
    return reference == Reference::Definitions ? u"Definitions File Reference"_s
                                               : u"Line Protocol Reference"_s;
}

void ReferenceViewer::showFile(Reference reference)
{
    QFile file(resourcePath(reference));
    // The previous text and title stay when the resource cannot be read.
    if (!file.open(QIODevice::ReadOnly))
        return;
    m_browser->setMarkdown(QString::fromUtf8(file.readAll()));
    setWindowTitle(title(reference));
}
