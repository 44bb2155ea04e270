// The formatting-on-entry pages: one format set each ("Eingabe",
// "Schlagzeug", "Transkription") in the format-set editor's option tree.
#include "InputParamEntryParts.h"

#include "FormatCodes.h"
#include "FormatOptions.h"
#include "FormatSet.h"
#include "FormatierenForm.h"
#include "TextCodec.h"
#include "WithName.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mvd {

namespace {

using namespace inputparam;

// Catalogue indices start at 1, so index 1 is element 0. There is no range check, so callers must
// keep the index within 1..FormatOptionCount.
const TFormatOption& Option(int catalogueIndex) { return FormatOptionCatalogue()[static_cast<size_t>(catalogueIndex - 1)]; }

// This is a linear scan of the catalogue. Options with Code 0 never match, so a 0 byte is never an
// option code.
bool IsOptionCode(uint8_t code)
{
    for (const TFormatOption& option : FormatOptionCatalogue())
        if (option.Code != 0 && option.Code == code)
            return true;
    return false;
}

class TSUB_FormatierenForm : public TInputParamPage {
public:
    TSUB_FormatierenForm(QWidget* parent, int setNumber)
        : TInputParamPage(parent)
        , m_set(setNumber)
    {
        setObjectName(QStringLiteral("SUB_FormatierenForm"));
        setWindowTitle(QStringLiteral("Formatieren"));
        auto* layout = new QHBoxLayout(this);
        auto* left = new QVBoxLayout;
        formatview = WithName(new TFormatOptionTree(this), "formatview");
        Unterpunktebtn = WithName(new QPushButton(QStringLiteral("+"), this), "Unterpunktebtn");
        Unterpunktebtn->setToolTip(QStringLiteral("Unterpunkte anzeigen"));
        left->addWidget(formatview, 1);
        left->addWidget(Unterpunktebtn, 0, Qt::AlignLeft);
        GroupBox1 = WithName(new QGroupBox(this), "GroupBox1");
        auto* right = new QVBoxLayout(GroupBox1);
        Lbeschr = WithName(new QLabel(GroupBox1), "Lbeschr");
        Lbeschr->setWordWrap(true);
        Lbeschr->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Room for three lines of description is kept, whichever option is shown.
        Lbeschr->setMinimumHeight(3 * Lbeschr->fontMetrics().lineSpacing());
        Causwahl = WithName(new QCheckBox(QStringLiteral("ausgewählt"), GroupBox1), "Causwahl");
        Label1 = WithName(new QLabel(QStringLiteral("nicht in Kombination mit folgenden Formatierungen anwendbar:"), GroupBox1), "Label1");
        Label1->setWordWrap(true);
        Laufzaehlung = WithName(new QLabel(GroupBox1), "Laufzaehlung");
        right->addWidget(Lbeschr);
        right->addWidget(Causwahl);
        right->addWidget(Label1);
        right->addWidget(Laufzaehlung);
        right->addStretch(1);
        auto* note = new QLabel(QStringLiteral("Dieser Formatiersatz kann auch unter Bearbeiten/Nachformatieren bearbeitet werden."), GroupBox1);
        note->setWordWrap(true);
        right->addWidget(note);
        layout->addLayout(left, 1);
        layout->addWidget(GroupBox1, 1);

        // A new current item, a click on an item and a change of the chosen codes all refresh the
        // right-hand panel.
        connect(formatview, &QTreeWidget::currentItemChanged, this, [this] { formatviewClick(); });
        connect(formatview, &QTreeWidget::itemClicked, this, [this] { formatviewClick(); });
        connect(formatview, &TFormatOptionTree::CodesChanged, this, [this] { formatviewClick(); });
        connect(Causwahl, &QCheckBox::clicked, this, [this] { CauswahlClick(); });
        // The "+" button opens every branch of the tree.
        connect(Unterpunktebtn, &QPushButton::clicked, formatview, &QTreeWidget::expandAll);
    }

    // The working codes are the set's whole code field (up to 51 codes):
    // nothing is cut. Codes of no option are dropped.
    void Fill() override
    {
        // This is cleared first; formatviewClick at the end sets it from whatever item is current
        // in the rebuilt tree.
        m_remembered = -1;
        std::string codes = FormatCodesOf(FormatSetByNumber(Working, m_set));
        // Bytes that match no catalogue option, 0 among them, are removed before the tree sees
        // them.
        std::erase_if(codes, [](char c) { return !IsOptionCode(static_cast<uint8_t>(c)); });
        // The tree is built before the codes are set on it.
        formatview->BuildFormatTree();
        formatview->SetCodes(codes);
        formatviewClick();
    }
    void ReadBack() override
    {
        // The set is read from Working and its codes are replaced. Only the first
        // FormatSetCodesSize bytes are copied back, so the set's further bytes in Working are left
        // as they were.
        TFormatSet set = FormatSetByNumber(Working, m_set);
        WriteFormatCodes(set, formatview->Codes());
        std::copy_n(set.Stored.begin(), FormatSetCodesSize, Working.FormatSetBytes(m_set));
    }

    void formatviewClick()
    {
        // m_guard stays up until both return paths clear it, so CauswahlClick ignores the check
        // box while the panel is being updated.
        m_guard = true;
        QTreeWidgetItem* item = formatview->currentItem();
        // This reads the item's catalogue index. An item without FormatItemIndexRole data gives 0
        // and so takes the hidden-panel path, which leaves the title and description as they were.
        m_remembered = item ? item->data(0, FormatItemIndexRole).toInt() : -1;
        if (m_remembered < 1 || m_remembered > FormatOptionCount) {
            m_remembered = -1;
            Causwahl->hide();
            Label1->hide();
            Laufzaehlung->hide();
            m_guard = false;
            return;
        }
        const TFormatOption& option = Option(m_remembered);
        GroupBox1->setTitle(ToQString(option.Name));
        Lbeschr->setText(ToQString(option.Description));
        // An option with Code 0 cannot be chosen; it shows only its name and description.
        if (option.Code == 0) {
            Causwahl->hide();
            Label1->hide();
            Laufzaehlung->hide();
        } else {
            Causwahl->setChecked(CodesContain(formatview->Codes(), option.Code));
            Causwahl->show();
            QString lines;
            for (int i = 1; i <= FormatOptionCount; ++i) {
                const TFormatOption& other = Option(i);
                // The list holds the other choosable options with the same nonzero exclusion group
                // and the same category. An option in group 0 lists none, and the labels are then
                // hidden.
                if (i != m_remembered && other.Code != 0 && option.ExclusionGroup != 0
                    && other.ExclusionGroup == option.ExclusionGroup && other.Category == option.Category)
                    lines += QStringLiteral("* ") + ToQString(other.Name) + QLatin1Char('\n');
            }
            Laufzaehlung->setText(lines);
            Label1->setVisible(!lines.isEmpty());
            Laufzaehlung->setVisible(!lines.isEmpty());
        }
        m_guard = false;
    }
    void CauswahlClick()
    {
        // The click is ignored while the panel is being filled, when no option is remembered, or
        // for an option with Code 0.
        if (m_guard || m_remembered < 1 || Option(m_remembered).Code == 0)
            return;
        formatview->ChooseOption(m_remembered, Causwahl->isChecked());
    }

    TFormatOptionTree* formatview;
    QPushButton* Unterpunktebtn;
    QGroupBox* GroupBox1;
    QLabel* Lbeschr;
    QCheckBox* Causwahl;
    QLabel* Label1;
    QLabel* Laufzaehlung;

private:
    // The number of the format set being edited, as given by AddFormattingPages.
    int m_set;
    // The catalogue index of the option shown in the panel, or -1 for none.
    int m_remembered = -1;
    bool m_guard = false;
};

} // namespace

namespace inputparam {

void AddFormattingPages(std::vector<TInputParamPageKind>& pages)
{
    // Nodes 91 "Normal", 92 "Schlagzeug", 93 "Transkription".
    const std::pair<int, int> nodes[] = { { 91, 2 }, { 92, 3 }, { 93, 4 } };
    for (const auto& [node, set] : nodes) {
        TInputParamPageKind kind;
        kind.Node = node;
        kind.FillsArea = true;
        // The init-capture gives each lambda its own copy of the loop's set number.
        kind.Create = [set = set](QWidget* area) { return std::make_unique<TSUB_FormatierenForm>(area, set); };
        // The codes only: the set's further bytes are not the page's.
        kind.CopyFields = [set = set](const TParameterSet& from, TParameterSet& to) {
            std::copy_n(from.FormatSetBytes(set), FormatSetCodesSize, to.FormatSetBytes(set));
        };
        pages.push_back(std::move(kind));
    }
}

} // namespace inputparam

} // namespace mvd
