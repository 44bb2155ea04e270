/*
 * Pairs a line edit with a TUpDown column of two arrow buttons to hold an integer Wert between
 * MinWert and MaxWert. TUpDown keeps its own position and asks OnChangingEx before moving it. The
 * frame answers through UpDownChangingEx, which checks the bounds and writes the value into the
 * edit. Typed text passes the event filter's key check and then EWertChange, which rewrites the
 * text as the clamped Wert and moves the position to it. Umschalter flips on each change and is
 * reset on focus.
 */
#include "SpinEditFrame.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace mvd {

namespace {

QToolButton* MakeArrow(QWidget* parent, Qt::ArrowType arrow)
{
    auto* b = new QToolButton(parent);
    b->setArrowType(arrow);
    b->setAutoRepeat(true);
    b->setAutoRepeatDelay(400);
    b->setAutoRepeatInterval(100);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(17, 11);
    return b;
}

// The leading digits of a text, saturated to the 32-bit range.
int32_t ReadSaturated(const QString& text)
{
    int64_t value = 0;
    // Reading stops at the first non-digit: "12a3" reads 12 and "-5" reads 0. Capping each step at
    // the 32-bit maximum keeps the int64 from overflowing, so "99999999999" reads 2147483647.
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            break;
        value = std::min<int64_t>(value * 10 + (c.unicode() - u'0'), std::numeric_limits<int32_t>::max());
    }
    return static_cast<int32_t>(value);
}

} // namespace

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up = MakeArrow(this, Qt::UpArrow);
    m_down = MakeArrow(this, Qt::DownArrow);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, [this] { Click(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Click(-1); });
}

void TSpinEdit_frame::SetNames(const QString& name)
{
    setObjectName(name);
    EWert->setObjectName(name + QStringLiteral("EWert"));
    UpDown->setObjectName(name + QStringLiteral("UpDown"));
    UpDown->UpButton()->setObjectName(name + QStringLiteral("Up"));
    UpDown->DownButton()->setObjectName(name + QStringLiteral("Down"));
}

void TUpDown::Click(int direction)
{
    // Computed in 64 bits, so an up click at the int maximum is dropped instead of overflowing.
    const int64_t wanted = static_cast<int64_t>(m_position) + direction;
    if (wanted > std::numeric_limits<int>::max() || wanted < std::numeric_limits<int>::min())
        return;
    // Without a handler, every step is accepted.
    bool allow = true;
    if (OnChangingEx)
        OnChangingEx(allow, static_cast<int>(wanted));
    if (allow)
        m_position = static_cast<int>(wanted);
}

TSpinEdit_frame::TSpinEdit_frame(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    EWert = new QLineEdit(QStringLiteral("0"), this);
    EWert->setAlignment(Qt::AlignRight);
    EWert->setAcceptDrops(false);
    EWert->installEventFilter(this);
    UpDown = new TUpDown(this);
    layout->addWidget(EWert, 1);
    layout->addWidget(UpDown);
    setFocusProxy(EWert);
    connect(EWert, &QLineEdit::textChanged, this, [this] {
        EWertChange();
        if (OnEWertChange)
            OnEWertChange();
    });
    // The up/down range is not its own: every step is checked against
    // MinWert and MaxWert, so it reaches every value the owner allows.
    UpDown->OnChangingEx = [this](bool& allow, int position) {
        UpDownChangingEx(allow, position);
        if (allow && OnUpDownChanged)
            OnUpDownChanged();
    };
}

void TSpinEdit_frame::EWertKeyPress(QChar& key)
{
    const bool digit = key >= u'0' && key <= u'9';
    // A refused key becomes a null character, which the event filter takes as a swallowed key.
    if (!digit && key != QChar(8) && key != QChar(12))
        key = QChar();
}

void TSpinEdit_frame::EWertChange()
{
    Umschalter = !Umschalter;
    QString text = EWert->text();
    // Leading zeros go: "007" becomes "7". An all-zero or empty text becomes MinWert, selected so
    // that the next digit replaces it.
    qsizetype zeros = 0;
    while (zeros < text.size() && text.at(zeros) == u'0')
        ++zeros;
    text.remove(0, zeros);
    const bool nothingLeft = text.isEmpty();
    if (nothingLeft)
        text = QString::number(MinWert);
    // Text that is no number (pasted) reads as its leading digits; a
    // number too large for 32 bits as the largest.
    Wert = std::clamp(ReadSaturated(text), MinWert, std::max(MinWert, MaxWert));
    const QString fresh = QString::number(Wert);
    // setText re-enters through textChanged. The second pass finds the text already equal to
    // Wert's digits and stops there.
    if (EWert->text() != fresh)
        EWert->setText(fresh);
    if (nothingLeft)
        EWert->selectAll();
    // The position follows every value, so the next step starts from what
    // the edit shows.
    UpDown->SetPosition(Wert);
}

void TSpinEdit_frame::UpDownChangingEx(bool& allowChange, int newPosition)
{
    // A refused step leaves TUpDown's position unchanged. With Wert 10 and MaxWert 10, an up click
    // asks for 11 and nothing changes.
    if (newPosition < MinWert || newPosition > MaxWert) {
        allowChange = false;
        return;
    }
    Umschalter = !Umschalter;
    allowChange = true;
    // Every accepted step shows its value: the toggle alone would leave
    // every other step's text behind when a typed change toggled it.
    Wert = newPosition;
    EWert->setText(QString::number(newPosition));
}

void TSpinEdit_frame::FrameEnter()
{
    Umschalter = false;
}

bool TSpinEdit_frame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == EWert) {
        if (event->type() == QEvent::FocusIn)
            FrameEnter();
        if (event->type() == QEvent::MouseButtonPress && OnEWertClick)
            OnEWertClick();
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const QString typed = key->text();
            const bool command = (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
            // Shortcuts with Ctrl or Meta and non-printing keys such as Backspace or the arrows
            // reach the edit untouched. A printable non-digit is swallowed by returning true, and
            // a digit passes through.
            if (!typed.isEmpty() && !command && typed.at(0).isPrint()) {
                QChar ch = typed.at(0);
                EWertKeyPress(ch);
                return ch.isNull();
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mvd
