/*
 * Edits a word list of encoded byte records in place: DecodeWordRecord turns each record into a
 * word and font, and EncodeWordRecord writes edits back. The list shows the words sorted, and each
 * list item keeps its record's position in m_words, so a selection leads back to the record
 * despite the sorting. Every change refills the list through FormShow, which selects the same
 * record again by position. The edits go straight into m_words, and OK only raises the caller's
 * changed flag.
 */
#include "PSWortelisteForm.h"

#include "FontTable.h"
#include "Hooks.h"
#include "DialogKit.h"
#include "TextCodec.h"
#include "WordList.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <numeric>

namespace mvd {

namespace {

// Caps both the edit field and the byte length that EditedWord returns.
constexpr int MaxWordLength = 120;
// The size of the preview picture; the height also caps the pixel size of the preview font.
constexpr int PreviewWidth = 320;
constexpr int PreviewHeight = 90;

QPushButton* Button(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

TPSWortelisteForm::TPSWortelisteForm(TRecordList& words, bool& changed, QWidget* parent)
    : TMvdDialog(parent)
    , m_words(words)
    , m_changed(changed)
{
    setObjectName(QStringLiteral("PSWortelisteForm"));
    setWindowTitle(QStringLiteral("Vorgabeliste Worte"));
    auto* grid = new QGridLayout;
    Body()->addLayout(grid);
    auto* intro = new QLabel(QStringLiteral(
        "W\u00f6rte aus dieser Liste \u00fcbernehmen - als Einzelwort gesetzt - die eingestellte Schrift und -attribute"));
    intro->setWordWrap(true);
    grid->addWidget(intro, 0, 0, 1, 2);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    grid->addWidget(ListBox1, 1, 0, 5, 1);
    EWortHinzufuegAend = new QLineEdit(this);
    EWortHinzufuegAend->setObjectName(QStringLiteral("EWortHinzufuegAend"));
    EWortHinzufuegAend->setMaxLength(MaxWordLength);
    grid->addWidget(EWortHinzufuegAend, 1, 1);
    auto* fontGroup = new QGroupBox(QStringLiteral("Schrift"), this);
    fontGroup->setObjectName(QStringLiteral("GSchrift"));
    auto* fontLayout = new QHBoxLayout(fontGroup);
    Lschrift = new QLabel(fontGroup);
    Lschrift->setObjectName(QStringLiteral("Lschrift"));
    BSchriftAend = Button(QStringLiteral("&\u00e4ndern"), "BSchriftAend", fontGroup);
    fontLayout->addWidget(Lschrift, 1);
    fontLayout->addWidget(BSchriftAend);
    grid->addWidget(fontGroup, 2, 1);
    BWortHinzufuegAend = Button(QStringLiteral("Wort hin&zuf\u00fcgen"), "BWortHinzufuegAend", this);
    wortaendernbtn = Button(QStringLiteral("Wort \u00e4&ndern"), "wortaendernbtn", this);
    BWortLoeschen = Button(QStringLiteral("Wort aus Liste l&\u00f6schen"), "BWortLoeschen", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BWortHinzufuegAend);
    buttons->addWidget(wortaendernbtn);
    buttons->addWidget(BWortLoeschen);
    grid->addLayout(buttons, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Vorschau"), this), 4, 1);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setMinimumSize(PreviewWidth, PreviewHeight);
    setMinimumSize(Scaled(720), Scaled(420));
    grid->addWidget(Image1, 5, 1);
    OKbtn->setText(QStringLiteral("&OK"));

    connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] { ListBox1Click(); });
    connect(BWortHinzufuegAend, &QPushButton::clicked, this, [this] { BWortHinzufuegAendClick(); });
    connect(wortaendernbtn, &QPushButton::clicked, this, [this] { wortaendernbtnClick(); });
    connect(BWortLoeschen, &QPushButton::clicked, this, [this] { BWortLoeschenClick(); });
    connect(BSchriftAend, &QPushButton::clicked, this, [this] { BSchriftAendClick(); });
    FormShow();
}

void TPSWortelisteForm::FormShow()
{
    // The selection is read before clearing. Signals stay blocked for the rest of the method, so
    // neither the refill nor the reselect runs ListBox1Click.
    const int selected = SelectedPosition();
    const QSignalBlocker block(ListBox1);
    ListBox1->clear();
    // Sorted as a sorted list box sorts: by the word, case ignored.
    std::vector<int> order(m_words.size());
    // Starts from record order 0..n-1; the stable sort keeps words that match without case in
    // record order.
    std::iota(order.begin(), order.end(), 0);
    std::vector<QString> words;
    words.reserve(m_words.size());
    for (const std::vector<uint8_t>& record : m_words)
        words.push_back(ToQString(DecodeWordRecord(record).Word));
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return words[static_cast<size_t>(a)].compare(words[static_cast<size_t>(b)], Qt::CaseInsensitive) < 0;
    });
    for (int position : order) {
        auto* item = new QListWidgetItem(words[static_cast<size_t>(position)], ListBox1);
        item->setData(Qt::UserRole, position);
    }
    // A position of -1, or one not found, leaves no row selected.
    SelectPosition(selected);
}

int TPSWortelisteForm::SelectedPosition() const
{
    const QList<QListWidgetItem*> items = ListBox1->selectedItems();
    if (items.isEmpty())
        return -1;
    const int position = items.first()->data(Qt::UserRole).toInt();
    // A stale position outside the records gives -1.
    return position >= 0 && static_cast<size_t>(position) < m_words.size() ? position : -1;
}

void TPSWortelisteForm::SelectPosition(int position)
{
    for (int row = 0; row < ListBox1->count(); ++row)
        if (ListBox1->item(row)->data(Qt::UserRole).toInt() == position) {
            ListBox1->setCurrentRow(row);
            return;
        }
}

void TPSWortelisteForm::ListBox1Click()
{
    const int position = SelectedPosition();
    if (position < 0)
        return;
    const TWordListEntry entry = DecodeWordRecord(m_words[static_cast<size_t>(position)]);
    EWortHinzufuegAend->setText(ToQString(entry.Word));
    Lschrift->setText(ToQString(DescribeFontRec(entry.Font)));
    // A word added next takes the font of the entry clicked last.
    NewWordFont = entry.Font;
    DrawPreview(position);
}

void TPSWortelisteForm::DrawPreview(int position)
{
    QPixmap picture(PreviewWidth, PreviewHeight);
    // With position -1 the preview stays an empty button-coloured picture.
    picture.fill(palette().color(QPalette::Button));
    if (position >= 0) {
        const TWordListEntry entry = DecodeWordRecord(m_words[static_cast<size_t>(position)]);
        QFont font(ToQString(entry.Font.Name));
        // The size field holds the negated size; twice that is the height.
        // A word without a font (added before any entry was clicked) shows
        // at 12 points.
        const int64_t size = entry.Font.Size == 0 ? 12 : std::abs(static_cast<int64_t>(entry.Font.Size));
        // For example, Size -10 gives 20 pixels, and Size -60 would give 120 but is clamped to 90.
        font.setPixelSize(static_cast<int>(std::clamp<int64_t>(2 * size, 1, PreviewHeight)));
        font.setItalic(entry.Font.Italic != 0);
        font.setBold(entry.Font.Bold != 0);
        font.setUnderline(entry.Font.Underline != 0);
        QPainter painter(&picture);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, PreviewWidth, PreviewHeight), Qt::AlignCenter, ToQString(entry.Word));
    }
    Image1->setPixmap(picture);
}

std::string TPSWortelisteForm::EditedWord() const
{
    // substr counts bytes of the converted string.
    return FromQString(EWortHinzufuegAend->text()).substr(0, MaxWordLength);
}

void TPSWortelisteForm::BWortHinzufuegAendClick()
{
    const std::string word = EditedWord();
    // The duplicate check compares bytes exactly, so "Wort" and "wort" can both be added, though
    // the sort treats them alike.
    for (const std::vector<uint8_t>& record : m_words)
        if (DecodeWordRecord(record).Word == word) {
            MainWindowHooks().ShowMessage(
                "Es gibt bereits dieses Wort in der Liste. Gleiche W\xF6rte k\xF6nnen nicht angelegt werden!");
            return;
        }
    // Every byte outside the font and the word stays 0.
    m_words.push_back(EncodeWordRecord({ NewWordFont, word }));
    // The selection is cleared so FormShow restores none. The new record is last in m_words, and
    // selecting it with signals on runs ListBox1Click for the new word.
    ListBox1->setCurrentRow(-1);
    FormShow();
    SelectPosition(static_cast<int>(m_words.size()) - 1);
}

void TPSWortelisteForm::wortaendernbtnClick()
{
    const int position = SelectedPosition();
    if (position < 0)
        return;
    std::vector<uint8_t>& record = m_words[static_cast<size_t>(position)];
    TWordListEntry entry = DecodeWordRecord(record);
    entry.Word = EditedWord();
    // The record keeps its position, so FormShow selects it again in its new sorted place.
    record = EncodeWordRecord(entry, &record);
    FormShow();
}

void TPSWortelisteForm::BWortLoeschenClick()
{
    const int position = SelectedPosition();
    if (position < 0)
        return;
    // Every later record moves down one position; clearing the selection stops FormShow from
    // selecting a shifted record.
    m_words.erase(m_words.begin() + position);
    ListBox1->setCurrentRow(-1);
    FormShow();
    // The entry now at the deleted one's place in the sorted list.
    DrawPreview(-1);
}

void TPSWortelisteForm::BSchriftAendClick()
{
    const int position = SelectedPosition();
    if (position < 0)
        return;
    std::vector<uint8_t>& record = m_words[static_cast<size_t>(position)];
    TWordListEntry entry = DecodeWordRecord(record);
    // If the font choice is cancelled, the record stays untouched.
    if (!ChooseFont(entry.Font))
        return;
    record = EncodeWordRecord(entry, &record);
    FormShow();
    // The refill restores the selection without signals, so ListBox1Click is called directly to
    // update the font label, NewWordFont and the preview.
    ListBox1Click();
}

bool TPSWortelisteForm::StoreValues()
{
    // The flag is raised on every OK, whether or not anything was edited.
    m_changed = true;
    return true;
}

} // namespace mvd
