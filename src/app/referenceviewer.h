#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

// One of the file format references from docs/ (compiled in, so it is
// there wherever the dashboard runs), rendered in a window of its own that
// may stay open beside the dashboard. Links between the references open in
// the same window.
class ReferenceViewer : public QDialog
{
    Q_OBJECT

public:
    enum class Reference { Definitions, LineProtocol };

    explicit ReferenceViewer(Reference reference, QWidget *parent = nullptr);

    // Opens the reference without blocking; the window deletes itself
    // when closed.
    static ReferenceViewer *open(Reference reference, QWidget *parent);

    // The resource path of a reference (":/docs/definitions.md").
    static QString resourcePath(Reference reference);
    // "Definitions File Reference", "Line Protocol Reference": the window's title.
    static QString title(Reference reference);

    QTextBrowser *browser() const { return m_browser; }

private:
    void showFile(Reference reference);

    QTextBrowser *m_browser;
};
