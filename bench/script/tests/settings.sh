# The file chooser answered from the queue; the settings written back into
# the settings folder at the end, and a second script starting from them.
cat > "$OUT/open.mvs" <<SCRIPT
file $FIXTURES/../../fixtures/rich-work.mvd
menu "Datei/Öffnen..."
state
SCRIPT
"$MVD_SCRIPT" new "$OUT/open.mvs" --settings "$OUT/home" > "$OUT/open.txt"
grep -q "^message	file	Öffnen	" "$OUT/open.txt"
grep -q "status=Sonate für Flöte|" "$OUT/open.txt"
test -s "$OUT/home/melvard2/melvard.ini"
printf 'dump RecentFile1\n' > "$OUT/recent.mvs"
"$MVD_SCRIPT" new "$OUT/recent.mvs" --settings "$OUT/home" > "$OUT/recent.txt"
grep -q "^RecentFile1.caption=1 .*rich-work.mvd" "$OUT/recent.txt"
