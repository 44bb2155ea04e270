# Steps that cannot be carried out end the script with status 1 and the
# line and reason on standard error, never a hang: one script a case.
check() {
    printf '%b' "$1" > "$OUT/case.mvs"
    set +e
    "$MVD_SCRIPT" new "$OUT/case.mvs" > "$OUT/case.out" 2> "$OUT/case.err"
    status=$?
    set -e
    if [ $status -ne 1 ] || ! grep -qF "mvd_script: line $2: $3" "$OUT/case.err"; then
        echo "case: $1 (status $status)"; cat "$OUT/case.err"; exit 1
    fi
}
check 'state\nfly away\n' 2 'unknown step fly'
check 'type "offen\n' 1 'unbalanced quote'
check 'key c gibtsnicht\n' 1 'key: unknown key gibtsnicht'
check 'action undoAction\n' 1 'the action undoAction (Rückgängig) is disabled'
check 'key c\nmenu "Datei/Öffnen..."\n' 2 'no file queued for the chooser "Öffnen"'
check 'key c\nfile '"$FIXTURES"'/../../fixtures/two-staves.xml\nmenu "Datei/Öffnen..."\n' 3 \
    'unanswered question: Aktuelles Werk wurde geändert? Speichern?'
check 'menu "Datei/Gibtsnicht"\n' 1 'no menu entry Datei/Gibtsnicht'
check 'press btn_Seite\n' 1 'btn_Seite is not visible'
check 'png /nonexistent-folder/x.png\n' 1 'the picture could not be written to /nonexistent-folder/x.png'
check 'state\nexpect NieDa\n' 2 'no window NieDa opened within 10 s'
check 'midilog\n' 1 'midilog: the script runs without --midi-log'
check 'dialog EditPlaybackDirective\n' 1 'dialog: no dialog hook EditPlaybackDirective'
check 'dialog Transposition Tonart=3\n' 1 'dialog: the job has no field Tonart'
check 'dialog Transposition FirstBar=x\n' 1 'dialog: FirstBar takes numbers, not x'
# An unreadable input stops before the program starts.
set +e
"$MVD_SCRIPT" "$OUT/none.mvd" "$OUT/case.mvs" 2> "$OUT/input.err"; test $? -eq 1 || exit 1
set -e
grep -q "none.mvd is no file" "$OUT/input.err"
