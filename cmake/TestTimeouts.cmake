# Time limits of the tests, in seconds: the longest honest run of each under
# the sanitizers on two busy cores, with room to spare, so that a test that
# hangs fails the run with its name instead of holding it up.
set(mvd_default_test_timeout 240)

function(mvd_test_timeout name out)
    if(DEFINED mvd_test_timeout_${name})
        set(${out} ${mvd_test_timeout_${name}} PARENT_SCOPE)
    else()
        set(${out} ${mvd_default_test_timeout} PARENT_SCOPE)
    endif()
endfunction()

# Measured at three times the run of a full suite on a loaded machine.
set(mvd_test_timeout_ConceptViewTest 420)
set(mvd_test_timeout_EmergencySaveTest 300)
set(mvd_test_timeout_MidiData 540)
set(mvd_test_timeout_ScriptDriverTest 300)
set(mvd_test_timeout_SignsRandomTest 720)
set(mvd_test_timeout_SymbolFormTest 480)
set(mvd_test_timeout_mvd_convert.ImportsMidiFilesAndMidiInfoAgreesWithMido 540)
set(mvd_test_timeout_mvd_midi.SamplesSoundAsWritten 660)
set(mvd_test_timeout_mvd_render.DrawsEveryPageOfEveryLayout 780)
set(mvd_test_timeout_mvd_render.LayoutPages 300)
set(mvd_test_timeout_mvd_render.WritesPdfMetafilesAndPrintFiles 360)
set(mvd_test_timeout_mvd_script.command_sweep_concept 660)
set(mvd_test_timeout_mvd_script.command_sweep_entry 780)
set(mvd_test_timeout_mvd_script.command_sweep_layout 780)
set(mvd_test_timeout_mvd_script.command_sweep_page 660)
set(mvd_test_timeout_mvd_script.failures 900)
set(mvd_test_timeout_mvd_script.layout_management 300)
set(mvd_test_timeout_mvd_script.midi_dialogs 300)
set(mvd_test_timeout_mvd_script.piano_overlay 300)
set(mvd_test_timeout_mvd_script.symbol_dialog 300)
