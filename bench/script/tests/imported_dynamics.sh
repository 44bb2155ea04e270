# An imported score plays its dynamics: a p holds for the notes after it
# until an f, and the player sends each note with the velocity its dynamic
# gives (p 49, f 96); the voice plays on one channel.
cat > "$OUT/dynamics.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<score-partwise version="3.1">
<part-list><score-part id="P1"><part-name>Melodie</part-name></score-part></part-list>
<part id="P1"><measure number="1">
<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time><clef><sign>G</sign><line>2</line></clef></attributes>
<direction placement="below"><direction-type><dynamics><p/></dynamics></direction-type></direction>
<note><pitch><step>C</step><octave>4</octave></pitch><duration>1</duration><type>quarter</type></note>
<note><pitch><step>D</step><octave>4</octave></pitch><duration>1</duration><type>quarter</type></note>
<direction placement="below"><direction-type><dynamics><f/></dynamics></direction-type></direction>
<note><pitch><step>E</step><octave>4</octave></pitch><duration>1</duration><type>quarter</type></note>
<note><pitch><step>F</step><octave>4</octave></pitch><duration>1</duration><type>quarter</type></note>
</measure></part>
</score-partwise>
XML
cat > "$OUT/play.mvs" <<SCRIPT
key F12
wait 6000
midilog
SCRIPT
"$MVD_SCRIPT" "$OUT/dynamics.xml" "$OUT/play.mvs" --midi-log > "$OUT/out.txt"
ons() { awk -F'\t' '$1 == "midi" && $3 >= 144 && $3 < 160 && $5 > 0 { printf "%s ", $'"$1"' }' "$OUT/out.txt"; }
test "$(ons 4)" = "60 62 64 65 "
test "$(ons 5)" = "49 49 96 96 "
test "$(ons 3)" = "144 144 144 144 "
