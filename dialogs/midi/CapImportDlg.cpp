/*
 * Builds a dialog that lists the staff templates of a capella file and returns the staves the user
 * picks. Fill is called with the path and the templates before exec, and ChosenStaves reads the
 * selected rows once the dialog is accepted. InstallCapellaStaffDialog puts this sequence into
 * CapellaStaffChoiceHook, so the import asks through the dialog over the window active at that
 * moment.
 */
#include "CapImportDlg.h"

#include "CapellaImport.h"
#include "TextCodec.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace mvd {

TcapImportDlg::TcapImportDlg(QWidget* parent)
    : QDialog(parent)
{
    // The object names let tests find the widgets with findChild.
    setObjectName(QStringLiteral("capImportDlg"));
    setWindowTitle(QStringLiteral("Capella-Datei-Import"));

    auto* info = new QGroupBox(QStringLiteral("Fileinformation"), this);
    auto* form = new QFormLayout(info);
    LMIDIfilename = new QLabel(info);
    LMIDIfilename->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Ltracks = new QLabel(info);
    // The file name row has no label.
    form->addRow(LMIDIfilename);
    form->addRow(QStringLiteral("Trackzahl"), Ltracks);

    trackview = new QTreeWidget(this);
    trackview->setObjectName(QStringLiteral("trackview"));
    trackview->setColumnCount(3);
    trackview->setHeaderLabels({ QStringLiteral("Nr"), QStringLiteral("Name"), QStringLiteral("Instrument") });
    trackview->setRootIsDecorated(false);
    // ExtendedSelection lets several staves be picked at once with Shift and Ctrl.
    trackview->setSelectionMode(QAbstractItemView::ExtendedSelection);
    trackview->header()->setStretchLastSection(true);

    Button1 = new QPushButton(QStringLiteral("Alle &Stimmen ausw\u00e4hlen"), this);
    Button2 = new QPushButton(QStringLiteral("&Keine Stimmen ausw\u00e4hlen"), this);
    OkButton = new QPushButton(QStringLiteral("&Ok"), this);
    CancelButton = new QPushButton(QStringLiteral("&Abbruch"), this);
    OkButton->setDefault(true);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2->setObjectName(QStringLiteral("Button2"));
    OkButton->setObjectName(QStringLiteral("OkButton"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(Button1, &QPushButton::clicked, this, &TcapImportDlg::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TcapImportDlg::Button2Click);
    // OK and Abbruch end exec with Accepted or Rejected, which the hook checks.
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* choice = new QHBoxLayout;
    choice->addWidget(Button1);
    choice->addWidget(Button2);
    choice->addStretch();
    auto* closing = new QHBoxLayout;
    closing->addStretch();
    closing->addWidget(OkButton);
    closing->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(trackview, 1);
    layout->addLayout(choice);
    layout->addLayout(closing);
    resize(460, 360);
}

void TcapImportDlg::Fill(const std::string& path, const std::vector<TCapStaffTemplate>& staves)
{
    // File names are the system's; staff texts are Windows-1252 as in the file.
    LMIDIfilename->setText(QString::fromLocal8Bit(path.c_str()));
    Ltracks->setText(QString::number(staves.size()));
    // Clearing first lets Fill be called again without doubling the rows.
    trackview->clear();
    for (size_t i = 0; i < staves.size(); ++i) {
        auto* row = new QTreeWidgetItem(trackview);
        row->setText(0, QString::number(i));
        row->setText(1, ToQString(staves[i].Name));
        row->setText(2, ToQString(staves[i].Instrument));
        // The staff index is kept in UserRole, so ChosenStaves reads it from the row data, not
        // from the shown text.
        row->setData(0, Qt::UserRole, static_cast<int>(i));
    }
    // Only Nr and Name are sized to their contents; the last column stretches.
    for (int c = 0; c < 2; ++c)
        trackview->resizeColumnToContents(c);
}

std::vector<int> TcapImportDlg::ChosenStaves() const
{
    std::vector<int> chosen;
    for (int i = 0; i < trackview->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = trackview->topLevelItem(i);
        if (row->isSelected())
            chosen.push_back(row->data(0, Qt::UserRole).toInt());
    }
    // The result is ascending even if the rows are no longer in staff order.
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

void TcapImportDlg::Button1Click() { trackview->selectAll(); }

void TcapImportDlg::Button2Click() { trackview->clearSelection(); }

void InstallCapellaStaffDialog()
{
    CapellaStaffChoiceHook() = [](const std::string& path, const std::vector<TCapStaffTemplate>& staves,
                                   std::vector<int>& chosen) {
        TcapImportDlg dialog(QApplication::activeWindow());
        dialog.Fill(path, staves);
        // A cancelled dialog returns false and leaves chosen as the caller passed it.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosen = dialog.ChosenStaves();
        return true;
    };
}

} // namespace mvd
