// Small pieces the transformation dialogs share: named controls, the voice
// list as a name-combo target, voices looked up without throwing.
#pragma once

#include "NameCombos.h"
#include "TextCodec.h"
#include "Voice.h"
#include "Work.h"

#include <QComboBox>

namespace mvd::transform_forms {

template <typename T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

class TComboTarget : public TNameComboTarget {
public:
    explicit TComboTarget(QComboBox* box)
        : m_box(box)
    {
    }
    void Clear() override { m_box->clear(); }
    void AddItem(const std::string& name, int data) override { m_box->addItem(ToQString(name), data); }
    void SetCurrentIndex(int index) override { m_box->setCurrentIndex(index); }

private:
    QComboBox* m_box;
};

inline TVoice* VoiceOrNull(int index)
{
    return index >= 0 && index < VoiceList().Count() ? VoiceList()[index] : nullptr;
}

// The set box of "automatische Formatierung mit".
inline void FillFormatSetBox(QComboBox* box)
{
    for (const char* name : { "Set 1", "Set 2", "Eingabe", "Schlagzeug", "Transkription" })
        box->addItem(QString::fromLatin1(name));
}

} // namespace mvd::transform_forms
