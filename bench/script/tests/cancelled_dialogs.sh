# Cancelled dialogs leave the work as it was: "Neu..." cancelled on its
# first and on its second page, "Layout erstellen..." and both
# "Gliederungszeichen..." cancelled, the first page of "Stimme/Neu..."
# cancelled, and in a layout "Takte einfügen...". After each, cursor, selection, view,
# undo and redo, and the changed flag are those before, field by field: on
# a score opened from MusicXML and not yet saved (it stays unchanged), and
# on a work with an undo step and a selection in its layout view.
cancels() {
    cat <<SCRIPT
state
$1
action WerkNeu_Actn
expect WerkNeuForm
press cancelbtn
state
$1
action WerkNeu_Actn
expect WerkNeuForm
press OKbtn
expect werkparamform
press cancelbtn
state
action Layout_Erstellen_Actn
expect LayoutErstellenForm
press cancelbtn
state
action BearbeitenGliederungActn
expect GliederungszeichenForm
press cancelbtn
state
action Gliederungszeichen_Actn
expect GliederungszeichenForm
press cancelbtn
state
action Stimme_Neu_Actn
expect stimmenparamform
press cancelbtn
state
SCRIPT
}
# Every state line without the status panels, one field a line, numbered by
# its place; all must equal the first. $2: how many there are.
same_states() {
    grep "^state" "$1" | sed 's/	status=[^	]*//' > "$1.states"
    test "$(wc -l < "$1.states")" -eq "$2"
    head -1 "$1.states" | tr '\t' '\n' > "$1.first"
    n=0
    while read -r line; do
        n=$((n + 1))
        printf '%s\n' "$line" | tr '\t' '\n' > "$1.$n"
        diff "$1.first" "$1.$n"
    done < "$1.states"
}

{
    echo "click 0 0 2"
    cancels ""
} > "$OUT/xml.mvs"
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/two-staves.xml" "$OUT/xml.mvs" > "$OUT/xml.txt"
same_states "$OUT/xml.txt" 7
grep -q "^state.*	element=2	.*	changed=0	" "$OUT/xml.txt"

# "Symbolparameter..." cancelled on the slur of a score's second part: the
# step it records takes the slur's voice whole, and the score stays
# unchanged.
cat > "$OUT/slur.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="3.1">
  <part-list><score-part id="P1"><part-name>Eins</part-name></score-part>
    <score-part id="P2"><part-name>Zwei</part-name></score-part></part-list>
  <part id="P1"><measure number="1"><attributes><divisions>1</divisions>
      <time><beats>2</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>
    <note><pitch><step>C</step><octave>5</octave></pitch><duration>2</duration><type>half</type></note></measure></part>
  <part id="P2"><measure number="1"><attributes><divisions>1</divisions>
      <time><beats>2</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>
    <note><pitch><step>E</step><octave>4</octave></pitch><duration>1</duration><type>quarter</type>
      <notations><slur number="1" type="start"/></notations></note>
    <note><pitch><step>G</step><octave>4</octave></pitch><duration>1</duration><type>quarter</type>
      <notations><slur number="1" type="stop"/></notations></note></measure></part>
</score-partwise>
XML
printf 'click 1 0 0\nstate\naction parameter_Action\nexpect Bogenanfang\npress cancelbtn\nstate\n' > "$OUT/slur.mvs"
"$MVD_SCRIPT" "$OUT/slur.xml" "$OUT/slur.mvs" > "$OUT/slur.txt"
same_states "$OUT/slur.txt" 2
grep -q "^state	voice=1	.*	changed=0	" "$OUT/slur.txt"

{
    echo "click 0 0 0"
    echo "action TakttrennenActn"
    echo "click 0 2 0"
    echo "action TakttrennenActn"
    echo "key ctrl+z"
    echo "set LOtabset.currentIndex 1"
    echo "click 0 0 0"
    echo "key shift+Right"
    cancels "answer Nein"
    echo "action Takte_Einfuegen_Actn"
    echo "expect LayoutErstellenForm"
    echo "press cancelbtn"
    echo "state"
} > "$OUT/layout.mvs"
"$MVD_SCRIPT" "$FIXTURES/../../fixtures/layout-work.mvd" "$OUT/layout.mvs" > "$OUT/layout.txt"
same_states "$OUT/layout.txt" 8
grep "^state" "$OUT/layout.txt" | head -1 | grep -q "	selection=[1-9][^	]*	.*	layout=0	.*	changed=1	undo=Rückgängig: [^	]*	redo=Wiederherstellen: "
