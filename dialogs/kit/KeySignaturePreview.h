// The key preview of the key-change page: the naturals of an old key of the
// other sign, then the new key's signs, each with its place in the picture.
#pragma once

#include <QWidget>

#include <vector>

namespace mvd {

enum TPreviewSignKind : int { PreviewFlat = 0, PreviewSharp = 1, PreviewNatural = 2 };

struct TPreviewSign {
    int Sign = PreviewFlat;
    int X = 0;
    int Y = 0; // top of the sign's picture

    bool operator==(const TPreviewSign&) const = default;
};

// The staff step the first sign stands on is found from the clef number
// (the clef byte's low five bits; numbers beyond the table count as the
// treble clef). oldKey and newKey run -7..7, flats negative.
std::vector<TPreviewSign> KeyPreviewSigns(int clefByte, int oldKey, int newKey);

// The picture: a staff with its clef and the signs, scaled to the screen.
class TKeySignaturePreview : public QWidget {
    Q_OBJECT

public:
    explicit TKeySignaturePreview(QWidget* parent = nullptr);
    void SetKeys(int clefByte, int oldKey, int newKey);
    const std::vector<TPreviewSign>& Signs() const { return m_signs; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<TPreviewSign> m_signs;
    int m_clef = 0;
};

} // namespace mvd
