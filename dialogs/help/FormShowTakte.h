// The bar test view of the developer menu: one line of the concept view
// from a chosen bar at a chosen zoom, the chosen bar marked, drawn by a
// score view of its own that changes nothing in the work.
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QPainter;
class QRect;
class QScrollArea;

namespace mvd {

struct TScoreViewContext;

class TFormShowTakte : public QDialog {
    Q_OBJECT

public:
    explicit TFormShowTakte(QWidget* parent = nullptr);
    ~TFormShowTakte() override;

    QScrollArea* ScrollBox1 = nullptr;
    QWidget* PaintBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* VonTakt = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QPushButton* Button1 = nullptr;

    // The view's scale: device = model x Multiplier / Divisor.
    int32_t Multiplier() const;
    int32_t Divisor() const;
    // The bar drawn first and whether it is marked (not when the bar typed
    // lay beyond the last bar).
    int32_t FirstBar() const { return m_bar; }
    bool BarMarked() const { return m_marked; }

    void Edit1Change();
    void VonTaktChange();
    void PaintBoxPaint(QPainter& painter, const QRect& clip);

private:
    std::unique_ptr<TScoreViewContext> m_view;
    int32_t m_bar = 0;
    bool m_marked = true;
};

} // namespace mvd
