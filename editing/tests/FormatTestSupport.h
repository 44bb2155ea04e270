// Helpers of the formatting tests: a clean model per test, a parameter set
// with the values the tests name, and builders for small bars.
#pragma once

#include "../../model/tests/ModelTestSupport.h"

#include "FormatSet.h"
#include "ParameterSet.h"

#include <initializer_list>

namespace mvd::test {

class FormatTest : public ModelTest {
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        TParameterSet& p = CurrentWork().ParameterSet;
        p.SetDefaultStemLengthA(70);
        p.SetDefaultStemLengthB(70);
        p.SetStemReferenceSteps(0, 20);
        voice = AddVoice(4);
        bar = voice->Bars[0];
    }

    TParameterSet& Params() { return CurrentWork().ParameterSet; }

    // A note on the step (kind = step + 5) with a stem of the length.
    TScoreElement* Note(int step, double position, int value = 4, double stem = -7, int layer = 0)
    {
        TScoreElement* e = AddElement(bar, step + 5, position, value);
        SetStemLength(e, stem);
        SetElementLayer(e, layer);
        return e;
    }
    TScoreElement* Symbol(int kind, double position, double anchor, double extent = 0, int layer = 0)
    {
        TScoreElement* e = AddElement(bar, kind, position);
        SetSymbolVerticalPosition(e, anchor);
        SetSymbolExtent(e, extent);
        SetElementLayer(e, layer);
        return e;
    }

    static TFormatSet Set(const std::vector<int>& codes, bool upperLayers = false)
    {
        TFormatSet s;
        s.SetCodes(codes);
        s.SetUpperLayers(upperLayers);
        return s;
    }

    TVoice* voice = nullptr;
    TBar* bar = nullptr;
};

inline std::vector<int> BeamStates(TBar* bar)
{
    std::vector<int> states;
    for (const auto& e : bar->Elements)
        if (IsRestOrNoteKind(GetElementKind(e.get())))
            states.push_back(GetBeamState(e.get()));
    return states;
}

} // namespace mvd::test
