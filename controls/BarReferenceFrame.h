// What the range frame and the single-bar frame share: the chooser button,
// the edit that takes the bar-reference shorthand and the rewriting of the
// text while the user types.
#pragma once

#include <QWidget>

#include <string>

class QLineEdit;
class QToolButton;

namespace mvd {

class TBarReferenceFrame : public QWidget {
    Q_OBJECT

public:
    explicit TBarReferenceFrame(const QString& initialText, QWidget* parent = nullptr);

    QToolButton* Auswaehlen = nullptr;
    QLineEdit* ETaktbereich = nullptr;

    void SetShorthandHint();
    // Names the frame NAME and its parts NAMEETaktbereich and NAMEAuswaehlen,
    // so that a form with two frames reaches each part by a name of its own.
    void SetNames(const QString& name);
    // The edit's change event; the frames do nothing with it.
    void ETaktbereichChange() {}
    // A typed character; true when the frame used or dropped it.
    bool ETaktbereichKeyPress(QChar key);
    void ETaktbereichKeyDown();

    // The edit's text as Windows-1252 bytes, one per character.
    std::string TextBytes() const;
    void SetTextBytes(const std::string& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The seven lines of the hint of both edits.
QString ShorthandHintText();

} // namespace mvd
