// "Symbol einfügen": a symbol kind from the list, and for kinds with glyph
// variants one variant from a grid drawn in the music font.
#pragma once

#include "MvdDialog.h"

#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QTableWidget;
class QTreeWidget;

namespace mvd {

struct TSymbolInsertChoice;

class TSymboleinfuegenform2 : public TMvdDialog {
    Q_OBJECT

public:
    // shortcutText turns a kind's shortcut into its text ("" for none).
    explicit TSymboleinfuegenform2(std::function<std::string(uint16_t)> shortcutText, QWidget* parent = nullptr);

    static constexpr int GridColumns = 5;
    static constexpr int GridRows = 7;

    // The result: the kind (-1 none) and the glyph position (-1 without a
    // grid).
    int Kind = -1;
    int GlyphPosition = -1;

    QTreeWidget* symbolview = nullptr;
    QTableWidget* symbolgrid = nullptr;

    void FormShow();
    void symbolviewClick();
    void symbolviewColumnClick(int column);
    void OKBtnClick();
    // The kind of the selected row, -1 for none.
    int SelectedKind() const;

protected:
    bool StoreValues() override;

private:
    std::function<std::string(uint16_t)> m_shortcutText;
    int m_current = -1;
};

// Shows the dialog; on OK the choice holds the kind and glyph position.
int ShowSymboleinfuegenForm2(TSymbolInsertChoice& choice, std::function<std::string(uint16_t)> shortcutText,
    QWidget* parent);

} // namespace mvd
