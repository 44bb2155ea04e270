# The transposition and accordion-tablature dialogs reached through their
# hooks on a waltz of two voices: the Steirische dialog shows only the 3/4
# pattern box and hands its choices back, the Club model warns of bars
# without chord symbols and keeps its settings with "Schließen", the
# transposition preview at three keys and in another clef, the display
# variant and the journal; the back-transcription refuses a bar without a
# tablature clef. Each is pictured.
PIC="${PICTURES:-$OUT}"
cat > "$OUT/transform.mvs" <<SCRIPT
dialog AccordionTranscription:0 RangeMode=1 TablatureType=2 Accompaniment=1,1,1,1,1 ChordHeight=-20 FormatSetChoice=4 CarryOverMask=1 AutoFormat=1
expect TranskriptionSteirischeForm
press Rganzestimme
dump C34
dump C24
png $PIC/td-01-steirische.png
set ComboBox2.currentIndex 6
set C34.currentIndex 2
press OKbtn
dialog AccordionTranscription:1 TablatureType=9 RangeMode=1
expect TranskriptionClubmodellForm
press Rganzestimme
dump LWarnung
png $PIC/td-02-club.png
set CVariante.currentIndex 3
press schliessenbtn
dialog AccordionTranscription:2 TablatureType=18
expect TranskriptionSchwyzeroergeliForm
png $PIC/td-03-schwyz.png
press cancelbtn
dialog Transposition ContentMask=255 ChangeKeySignature=1 Clef=-1 RangeMode=1 AutoFormat=1
expect TranspositionForm
dump LTonart
png $PIC/td-04-transposition-f.png
set ZTonart.value 7
png $PIC/td-05-transposition-g.png
set Rnach_unten.checked 1
set ZTonart.value 11
png $PIC/td-06-transposition-es-down.png
set schluesselBox.currentIndex 2
png $PIC/td-07-transposition-clef.png
press OKbtn
dialog BackTranscription
dialog TranscriptionVariant TablatureType=24
expect TransWechselForm
png $PIC/td-08-variant.png
press OKbtn
dialog TranscriptionJournal
expect TransJournalForm
press OKbtn
SCRIPT
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/transform.mvs" > "$OUT/out.txt"
out="$OUT/out.txt"
# Steirische: only the 3/4 box; its choice lands in slot 2, the rest stay.
grep -q "^C34.visible=1" "$out"
grep -q "^C24.visible=0" "$out"
grep -q "^dialog	AccordionTranscription:0	result=1" "$out"
sed -n '/^dialog	AccordionTranscription:0/,/^dialog	/p' "$out" > "$OUT/steir.txt"
grep -q "^job	TablatureType=7$" "$OUT/steir.txt"
grep -q "^job	Accompaniment=1,1,2,1,1$" "$OUT/steir.txt"
grep -q "^job	TargetVoice=-1$" "$OUT/steir.txt"
grep -q "^job	ContentMask=255$" "$OUT/steir.txt"
# Club model: the warning, and "Schließen" as its own result.
grep -q "^LWarnung.caption=Es besitzen nicht alle Takte Begleitinformationen" "$out"
grep -q "^dialog	AccordionTranscription:1	result=6" "$out"
sed -n '/^dialog	AccordionTranscription:1/,/^dialog	/p' "$out" | grep -q "^job	TablatureType=11$"
grep -q "^dialog	AccordionTranscription:2	result=2" "$out"
# Transposition from F down to E flat: the key and the direction.
grep -q "^LTonart.caption=F-Dur/d-Moll" "$out"
sed -n '/^dialog	Transposition/,/^dialog	/p' "$out" > "$OUT/transp.txt"
grep -q "^job	TargetKey=5$" "$OUT/transp.txt"
grep -q "^job	SourceKey=7$" "$OUT/transp.txt"
grep -q "^job	Direction=2$" "$OUT/transp.txt"
grep -q "^dialog	BackTranscription	result=2" "$out"
grep -q "^dialog	TranscriptionVariant	result=1" "$out"
sed -n '/^dialog	TranscriptionVariant/,/^dialog	/p' "$out" | grep -q "^job	TablatureType=24$"
grep -q "^dialog	TranscriptionJournal	result=0" "$out"
for picture in td-01-steirische td-02-club td-03-schwyz td-04-transposition-f td-05-transposition-g \
    td-06-transposition-es-down td-07-transposition-clef td-08-variant; do
    test -s "$PIC/$picture.png"
done
