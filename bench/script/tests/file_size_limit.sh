# A save beyond the file-size limit (ulimit -f) is reported by the driver as
# the program reports it, with the reason, and the run goes on to its end
# instead of being ended by the signal; the saved file keeps its bytes.
printf 'key c d e\nsave %s\n' "$OUT/werk.mvd" > "$OUT/first.mvs"
"$MVD_SCRIPT" new "$OUT/first.mvs" > "$OUT/first.out"
cp "$OUT/werk.mvd" "$OUT/vorher.mvd"
size=$(wc -c < "$OUT/werk.mvd")
blocks=$((size / 2048))
[ "$blocks" -ge 1 ] || blocks=1
printf 'key f g\naction WerkSpeichernAction\nstate\n' > "$OUT/limit.mvs"
set +e
( ulimit -f "$blocks"; exec "$MVD_SCRIPT" "$OUT/werk.mvd" "$OUT/limit.mvs" ) > "$OUT/limit.out" 2> "$OUT/limit.err"
status=$?
set -e
cat "$OUT/limit.out" "$OUT/limit.err"
[ "$status" -eq 0 ] || { echo "the driver ended with status $status"; exit 1; }
grep -qF "Fehler beim Speichern aufgetreten! Die Datei „$OUT/werk.mvd“ wäre größer, als das System für eine Datei erlaubt." \
    "$OUT/limit.out"
grep -q "^state" "$OUT/limit.out"
cmp "$OUT/vorher.mvd" "$OUT/werk.mvd"
