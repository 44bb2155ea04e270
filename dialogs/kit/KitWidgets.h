// Small widgets and painters the element dialogs share: the voice-colour
// list, the glyph list of a symbol kind's types, the font button, the unit
// edit for lengths and the kit's own painted icons.
#pragma once

#include "FontRec.h"

#include <QComboBox>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QLabel;

namespace mvd {

class TActiveBuffer;
class TEditZahl;
struct TVoice;

// Entry n of a colour list painted in colour n of the voice, labelled n + 1.
class TVoiceColourDelegate : public QStyledItemDelegate {
public:
    TVoiceColourDelegate(const TVoice* voice, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const TVoice* m_voice;
};

// Fills the list with the eight entries and paints them in the voice's
// colours (the box shows the chosen colour too).
void FillColourBox(QComboBox* box, const TVoice* voice);

// A list whose item i shows the i-th music-font character of the glyph
// string, item texts "Typ 1" ... "Typ n".
class TMusicGlyphDelegate : public QStyledItemDelegate {
public:
    // Characters of the given pixel height at (left, the item's top - above).
    TMusicGlyphDelegate(std::vector<uint8_t> glyphs, int pixelHeight, int left, int above, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    std::vector<uint8_t> m_glyphs;
    int m_pixelHeight;
    int m_left;
    int m_above;
};

// A type list with its glyphs painted in the music font; the box itself
// draws the chosen glyph as well.
class TGlyphComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit TGlyphComboBox(QWidget* parent = nullptr);
    // Items "Typ 1" ... "Typ n" for the glyph string; item height 60.
    void SetGlyphs(const std::vector<uint8_t>& glyphs, int pixelHeight, int left, int above);
    const std::vector<uint8_t>& Glyphs() const { return m_glyphs; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<uint8_t> m_glyphs;
    int m_pixelHeight = 42;
};

// The music font's family ("Orvillo" once registered).
QString MusicFontFamily();

// "Schrift ändern" with its font label: shows the font of the selection's
// common font id, and on a confirmed choice looks the font up or adds it in
// the work's font table (slots A and B) and writes its id at once into byte
// n of every selected element.
class TFontButton : public QPushButton {
    Q_OBJECT

public:
    TFontButton(const QString& name, QLabel* label, QWidget* parent = nullptr);
    // The byte, the table slots and the entry offered when the ids differ.
    void Setup(TActiveBuffer* selection, int byteNumber, int slotA, int slotB, int fallbackEntry);
    // Fills the label from the selection.
    void Fill();
    // Shows a font as the chosen one (without writing).
    void ShowFont(const TFontRec& font);
    // The font the label shows; valid when HasFont.
    const TFontRec& Font() const;
    bool HasFont() const { return m_hasFont; }
    // Called after a confirmed choice with the font and its id.
    std::function<void(const TFontRec&, int id)> OnChosen;

private:
    void Choose();

    QLabel* m_label;
    TActiveBuffer* m_selection = nullptr;
    int m_byte = 0;
    int m_slotA = 5;
    int m_slotB = 6;
    int m_fallback = 5;
    bool m_hasFont = false;
    TFontRec m_font;
};

// A length as a number and a unit. The two unit orders of the program are
// kept apart: page set-up pt, mm, cm, in; page items and text blocks pt,
// cm, mm.
class TLengthEdit : public QWidget {
    Q_OBJECT

public:
    enum TUnitOrder { PageSetupUnits, PageItemUnits };
    TLengthEdit(const QString& name, TUnitOrder order, QWidget* parent = nullptr);
    void SetPoints(double points);
    double Points() const;
    int Unit() const;
    void SetUnit(int unit);
    TEditZahl* Edit() const { return m_edit; }
    QComboBox* UnitBox() const { return m_unit; }

private:
    TUnitOrder m_order;
    TEditZahl* m_edit;
    QComboBox* m_unit;
    double m_points = 0;
};

// Painted icons: the slur lock closed (image 649) and open (650), the
// warning sign, and the end of a staff with a bar line of a barline code
// (0 open, 1 single, 2 double, 3 repeat, 6 dashed).
QPixmap LockIcon(bool locked, int size = 20);
QPixmap WarningIcon(int size = 20);
QPixmap BarlineIcon(int code, int height = 24);

} // namespace mvd
