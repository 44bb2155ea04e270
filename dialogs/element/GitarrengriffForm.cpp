/*
 * Holds two dialogs: a small one that asks for a variant name, and the chord-diagram editor for
 * one chord and instrument. The editor shows a variant of the chord as up to six strings of five
 * fret cells. Each button cycles through states kept in a "state" property, which Grid reads back
 * and ShowGrid sets. m_loaded names the entry of GuitarChordDiagramList the grid came from.
 * StoreGrid writes the grid back there before another variant is loaded, before a new one is made,
 * and on OK, when StoreValues also writes the whole list to the diagram file.
 */
#include "GitarrengriffForm.h"

#include "Cp1252.h"
#include "EditZahl.h"
#include "Hooks.h"
#include "MixedControls.h"
#include "Settings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <filesystem>

namespace mvd {

namespace {

// Pixel size of one fret cell; string buttons are CellHeight square.
constexpr int CellWidth = 40;
constexpr int CellHeight = 20;

// The string button: nothing, a cross (the string is not struck) or a
// circle (the open string sounds), as the score draws them.
QIcon StringImage(int state)
{
    QPixmap image(CellHeight, CellHeight);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.6));
    // Any state other than 1 or 2 leaves the icon empty.
    if (state == 1) {
        p.drawLine(QPointF(5, 5), QPointF(15, 15));
        p.drawLine(QPointF(15, 5), QPointF(5, 15));
    } else if (state == 2) {
        p.drawEllipse(QPointF(10, 10), 5, 5);
    }
    return QIcon(image);
}

// A fret cell: the string through it and the fret at its end, with a dot
// or a square on it.
QIcon CellImage(int state)
{
    QPixmap image(CellWidth, CellHeight);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(0, CellHeight / 2, CellWidth, CellHeight / 2);
    p.setPen(QPen(Qt::darkGray, 2));
    p.drawLine(CellWidth - 1, 0, CellWidth - 1, CellHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // State 0 draws only the string and fret; the dot and the square are 12 pixels across.
    if (state == 1)
        p.drawEllipse(QPointF(CellWidth / 2.0, CellHeight / 2.0), 6, 6);
    else if (state == 2)
        p.drawRect(QRectF(CellWidth / 2.0 - 6, CellHeight / 2.0 - 6, 12, 12));
    return QIcon(image);
}

QToolButton* CycleButton(QWidget* parent, const QString& name, int width)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    // The button is 4 pixels larger than its icon each way.
    b->setFixedSize(width + 4, CellHeight + 4);
    b->setIconSize(QSize(width, CellHeight));
    return b;
}

} // namespace

Tgitarrengriffneuform::Tgitarrengriffneuform(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("gitarrengriffneuform"));
    setWindowTitle(QStringLiteral("Gitarrengriff neu anlegen"));
    Egriffbezeichnung = new QLineEdit(this);
    Egriffbezeichnung->setObjectName(QStringLiteral("Egriffbezeichnung"));
    // Twenty characters, the length griff_neu_anlegenClick cuts the name to again when it stores
    // it.
    Egriffbezeichnung->setMaxLength(20);
    Body()->addWidget(new QLabel(QStringLiteral("Bezeichnung:"), this));
    Body()->addWidget(Egriffbezeichnung);
    OKbtn->setText(QStringLiteral("&OK"));
    // Closing the window cancels; there is no button for it.
    cancelbtn->hide();
}

TGitarrengriffForm::TGitarrengriffForm(QWidget* parent)
    : TMvdDialog(parent)
{
    setObjectName(QStringLiteral("GitarrengriffForm"));
    setWindowTitle(QStringLiteral("Gitarrengriff"));
    auto* top = new QGridLayout;
    Body()->addLayout(top);
    CGriffvariante = new QComboBox(this);
    CGriffvariante->setObjectName(QStringLiteral("CGriffvariante"));
    CGriffvariante->setMinimumWidth(180);
    griff_neu_anlegen = new QPushButton(QStringLiteral("Neue Griffvariante anlegen"), this);
    griff_neu_anlegen->setObjectName(QStringLiteral("griff_neu_anlegen"));
    top->addWidget(new QLabel(QStringLiteral("Griffvariante:"), this), 0, 0);
    top->addWidget(CGriffvariante, 0, 1);
    top->addWidget(griff_neu_anlegen, 0, 2);
    EBund = new TEditZahl(this);
    EBund->setObjectName(QStringLiteral("EBund"));
    EBund->setMaximumWidth(60);
    top->addWidget(new QLabel(QStringLiteral("Bund:"), this), 1, 0);
    top->addWidget(EBund, 1, 1, Qt::AlignLeft);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(0);
    Body()->addLayout(grid);
    // Column 0 holds the string buttons, 1 to 5 the fret cells and 7 the finger edits; column 6
    // stays empty, and row 0 holds the heading.
    grid->addWidget(new QLabel(QStringLiteral("Finger"), this), 0, 7);
    for (int s = 0; s < 6; ++s) {
        const size_t si = static_cast<size_t>(s);
        Saite[si] = CycleButton(this, QStringLiteral("Saite%1").arg(s + 1), CellHeight);
        grid->addWidget(Saite[si], s + 1, 0);
        // Each lambda captures the string and cell it belongs to, so one handler serves every
        // button.
        connect(Saite[si], &QToolButton::clicked, this, [this, s] { StringClicked(s); });
        for (int c = 0; c < 5; ++c) {
            QToolButton* cell = CycleButton(this, QStringLiteral("Bund%1_%2").arg(s + 1).arg(c + 1), CellWidth);
            Bund[si][static_cast<size_t>(c)] = cell;
            grid->addWidget(cell, s + 1, c + 1);
            connect(cell, &QToolButton::clicked, this, [this, s, c] { CellClicked(s, c); });
        }
        Finger[si] = new TEditZahl(this);
        Finger[si]->setObjectName(QStringLiteral("Finger%1").arg(s + 1));
        Finger[si]->setMaximumWidth(36);
        // Three bits hold finger + 1: fingers 0 to 6.
        PrepareNumberEdit(Finger[si], 0, MaxFinger);
        grid->addWidget(Finger[si], s + 1, 7);
    }
    // Gives every button its empty icon before any diagram is loaded; the combo box is connected
    // only afterwards.
    ShowGrid(TChordDiagramGrid {});
    connect(CGriffvariante, &QComboBox::currentIndexChanged, this, [this] { CGriffvarianteChange(); });
    connect(griff_neu_anlegen, &QPushButton::clicked, this, [this] { griff_neu_anlegenClick(); });
}

void TGitarrengriffForm::showEvent(QShowEvent* event)
{
    if (!m_shown)
        FormShow();
    TMvdDialog::showEvent(event);
}

void TGitarrengriffForm::FormShow()
{
    m_shown = true;
    setWindowTitle(Instrument == UkuleleGCEAInstrument    ? QStringLiteral("Ukulelengriff GCEA")
            : Instrument == UkuleleADFisHInstrument ? QStringLiteral("Ukulelengriff ADF#H")
                                                    : QStringLiteral("Gitarrengriff"));
    // Rows beyond the instrument's string count are hidden, yet Grid and ShowGrid still handle all
    // six.
    m_strings = StringCountOfInstrument(Instrument);
    for (size_t s = 0; s < 6; ++s) {
        const bool shown = static_cast<int>(s) < m_strings;
        Saite[s]->setVisible(shown);
        Finger[s]->setVisible(shown);
        for (QToolButton* cell : Bund[s])
            cell->setVisible(shown);
    }
    // No diagram is loaded yet, so StoreGrid writes nothing until a variant is chosen.
    m_loaded = -1;
    // Keeps CGriffvarianteChange from running while the list is rebuilt; the blocker lasts to the
    // end of the function, which is why the chosen variant is loaded by a direct call below.
    const QSignalBlocker block(CGriffvariante);
    CGriffvariante->clear();
    // Variants are numbered from 0 until the lookup fails; each item keeps its number as data,
    // equal to its index.
    for (int n = 0;; ++n) {
        const int index = FindGuitarChordDiagramIndex(Chord, n, Instrument);
        if (index < 0)
            break;
        CGriffvariante->addItem(
            QString::fromStdString(Cp1252ToUtf8(DiagramName(GuitarChordDiagramList[static_cast<size_t>(index)]))), n);
    }
    CGriffvariante->setCurrentIndex(-1);
    if (CGriffvariante->count() == 0) {
        // Asked once the editor stands on the screen, not from inside its
        // showing, so that the name dialog opens over a running editor.
        if (isVisible())
            QTimer::singleShot(0, this, [this] { griff_neu_anlegenClick(); });
        else
            griff_neu_anlegenClick();
        return;
    }
    // Byte 16 of the chord holds the chosen variant; a number beyond the list leaves nothing
    // selected and m_loaded at -1.
    const int variant = Chord[16];
    if (variant < CGriffvariante->count()) {
        CGriffvariante->setCurrentIndex(variant);
        CGriffvarianteChange();
    }
}

void TGitarrengriffForm::SetState(QToolButton* button, int state)
{
    // Fret cells and string buttons are told apart by the object names the constructor gave them.
    const bool cell = button->objectName().startsWith(QLatin1String("Bund"));
    button->setProperty("state", state);
    button->setIcon(cell ? CellImage(state) : StringImage(state));
    if (!cell)
        button->setToolTip(state == 1 ? QStringLiteral("Saite wird nicht angeschlagen")
                : state == 2            ? QStringLiteral("Leersaite klingt")
                                        : QString());
}

TChordDiagramGrid TGitarrengriffForm::Grid() const
{
    TChordDiagramGrid g;
    g.Strings = m_strings;
    for (size_t s = 0; s < 6; ++s) {
        g.StringState[s] = Saite[s]->property("state").toInt();
        for (size_t c = 0; c < 5; ++c)
            g.Cells[s][c] = Bund[s][c]->property("state").toInt();
        // An empty finger edit gives -1; a typed number above MaxFinger becomes MaxFinger.
        g.Finger[s] = Finger[s]->text().isEmpty() ? -1 : std::clamp(Finger[s]->GetIntValue(), 0, MaxFinger);
    }
    g.BaseFret = EBund->text().toStdString();
    return g;
}

void TGitarrengriffForm::ShowGrid(const TChordDiagramGrid& g)
{
    for (size_t s = 0; s < 6; ++s) {
        SetState(Saite[s], g.StringState[s]);
        for (size_t c = 0; c < 5; ++c)
            SetState(Bund[s][c], g.Cells[s][c]);
        if (g.Finger[s] < 0)
            Finger[s]->setText(QString());
        else
            Finger[s]->SetValue(g.Finger[s]);
    }
    EBund->setText(QString::fromStdString(g.BaseFret));
}

void TGitarrengriffForm::StringClicked(int string)
{
    QToolButton* b = Saite[static_cast<size_t>(string)];
    // Cycles 0, 1, 2, 0: nothing, cross, circle.
    SetState(b, (b->property("state").toInt() + 1) % 3);
}

void TGitarrengriffForm::CellClicked(int string, int column)
{
    // ClickDiagramCell works on the whole grid, but only the clicked string's five cells are
    // redrawn from it.
    TChordDiagramGrid g = Grid();
    ClickDiagramCell(g, string, column);
    for (size_t c = 0; c < 5; ++c)
        SetState(Bund[static_cast<size_t>(string)][c], g.Cells[static_cast<size_t>(string)][c]);
}

void TGitarrengriffForm::StoreGrid()
{
    // Nothing is written when no variant is loaded or when the index lies outside the list.
    if (m_loaded >= 0 && m_loaded < static_cast<int>(GuitarChordDiagramList.size()))
        StoreDiagramGrid(Grid(), GuitarChordDiagramList[static_cast<size_t>(m_loaded)]);
}

void TGitarrengriffForm::CGriffvarianteChange()
{
    // The grid on screen still belongs to the variant loaded before, so it is saved before the new
    // one replaces it.
    StoreGrid();
    if (CGriffvariante->currentIndex() < 0)
        return;
    // The item data is the variant number given in FormShow or griff_neu_anlegenClick.
    const int index = FindGuitarChordDiagramIndex(Chord, CGriffvariante->currentData().toInt(), Instrument);
    if (index < 0)
        return;
    m_loaded = index;
    TChordDiagramGrid g;
    LoadDiagramGrid(GuitarChordDiagramList[static_cast<size_t>(index)], g);
    // The string count follows the instrument, not the stored diagram.
    g.Strings = m_strings;
    ShowGrid(g);
}

void TGitarrengriffForm::griff_neu_anlegenClick()
{
    // Saves edits to the current variant before the name dialog opens, so they are kept even if it
    // is cancelled.
    StoreGrid();
    Tgitarrengriffneuform ask(this);
    if (ask.exec() != mrOk)
        return;
    // The new item's data equals its index, like the items FormShow adds.
    const int match = CGriffvariante->count();
    GuitarChordDiagramList.push_back(
        NewChordDiagram(Chord, Instrument, Utf8ToCp1252(ask.Egriffbezeichnung->text().left(20).toStdString())));
    // The grid stays: the new variant starts as a copy of what is shown.
    const QSignalBlocker block(CGriffvariante);
    CGriffvariante->addItem(ask.Egriffbezeichnung->text().left(20), match);
    CGriffvariante->setCurrentIndex(match);
    // From here StoreGrid writes the grid on screen into the new list entry.
    m_loaded = static_cast<int>(GuitarChordDiagramList.size()) - 1;
}

int TGitarrengriffForm::ChosenVariant() const
{
    // -1 when no variant is selected.
    return CGriffvariante->currentIndex();
}

bool TGitarrengriffForm::StoreValues()
{
    StoreGrid();
    const std::string& path = GuitarChordDiagramFile;
    if (path.empty())
        return true;
    std::error_code ec;
    // Checked before the write, so it tells whether this write creates the file; with the error
    // code a failed check gives false instead of throwing.
    const bool existed = std::filesystem::exists(std::filesystem::u8path(path), ec);
    // A failed write is reported, yet true is still returned and the dialog closes.
    if (!WriteChordDiagramFile(path)) {
        MainWindowHooks().ShowMessage("Auf Instrumentendefinition \"Gitarrengriffe\" konnte nicht zugegriffen werden!");
        return true;
    }
    // A file made here is found again at the next start.
    if (!existed && Settings.GitgriffDatei.empty()) {
        Settings.GitgriffDatei = path;
        WriteNow("FILE", "GITGRIFFDATEI", path);
    }
    return true;
}

} // namespace mvd
