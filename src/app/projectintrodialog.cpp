/*
 * Builds the start-up dialog that explains project folders and asks how to go on. The constructor
 * lays out a title, an introduction, a small two-column table and a button row, then ties each
 * button to a way of ending the dialog. It checks and opens no folder itself:
 * ProjectSession::chooseProjectFolder runs it and acts on the result code.
 */
#include "projectintrodialog.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ProjectIntroDialog::ProjectIntroDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(u"Select a Project"_s);
    setMinimumWidth(720);
    resize(760, height());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    // Keeps the dialog at the layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto *title = new QLabel(u"<h2>Welcome to Polaxis</h2>"_s, this);
    title->setTextFormat(Qt::RichText);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);

    auto *intro = new QLabel(u"<p>Polaxis organizes work by <b>project folders</b></p>"
                             "<p style='margin-top:8px'>Please select a folder that contains a "
                             "<code>dashboard_signals.def</code> file.</p>"_s,
                             this);
    intro->setTextFormat(Qt::RichText);
    intro->setWordWrap(false);
    intro->setMaximumWidth(680);
    intro->setAlignment(Qt::AlignCenter);
    intro->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    layout->addWidget(intro, 0, Qt::AlignHCenter);

    auto *container = new QWidget(this);
    container->setMaximumWidth(520);
    container->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto *grid = new QGridLayout(container);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    // Of at most 520 pixels, the margins take 200 and the column gap 8, which leaves 312 for both
    // columns; longer texts wrap.
    grid->setContentsMargins(100, 10, 100, 10);

    const QString rows[][2] = {
        {u"Project folder:"_s,
         u"Contains your <code>dashboard_signals.def</code>, recordings, and layouts."_s},
        {u"Recordings:"_s, u"Saved under <code>recordings/</code> inside your project."_s},
        {u"Layouts:"_s, u"Saved under <code>layouts/</code> inside your project."_s},
    };
    // A minimum only: a line spacing of 16 gives 22 pixels, and a wrapped text makes its row
    // taller.
    const int rowHeight = QFontMetrics(font()).lineSpacing() + 6;
    // The bounds repeat the dimensions of rows, so a row added there shows only once the 3 is
    // raised too.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 2; ++column) {
            auto *label = new QLabel(rows[row][column], container);
            if (column == 1)
                label->setTextFormat(Qt::RichText);
            label->setWordWrap(true);
            label->setContentsMargins(0, 0, 0, 2);
            label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            grid->addWidget(label, row, column, column == 0 ? Qt::AlignTop : Qt::Alignment());
        }
        grid->setRowMinimumHeight(row, rowHeight);
    }
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 0);
    layout->addWidget(container, 0, Qt::AlignHCenter);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A button with ActionRole triggers neither accepted nor rejected, so it needs its own click
    // handler to end the dialog.
    QPushButton *newProject =
        buttons->addButton(u"New Project\u2026"_s, QDialogButtonBox::ActionRole);
    newProject->setObjectName(u"newProjectButton"_s);
    newProject->setToolTip(u"Start a project in an empty or new folder, with a commented "
                           "dashboard_signals.def to edit"_s);
    // exec() then returns 2, distinct from Rejected (0) and Accepted (1), which is how the caller
    // tells this choice from Open.
    connect(newProject, &QPushButton::clicked, this, [this] { done(NewProject); });
    layout->addWidget(buttons);
}
