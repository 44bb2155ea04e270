#!/bin/sh
# The render tool's page output: PDF, page metafile and print file, their exit
# codes, and that a failed run leaves no file. TOOL FIXTURE SCRATCHDIR
tool="$1"
fixture="$2"
dir="$3"
mkdir -p "$dir"
fail() { echo "FAIL: $*"; exit 1; }
expect() {
    want=$1
    shift
    "$tool" "$@" > "$dir/out.txt" 2> "$dir/err.txt"
    got=$?
    [ "$got" -eq "$want" ] || fail "exit $got, not $want: $* ($(cat "$dir/err.txt"))"
}
rm -rf "$dir"/*
cp "$fixture" "$dir/in.mvd"
expect 2 "$dir/in.mvd" --pdf "$dir/a.pdf" --emf "$dir/a.emf" --layout 0
expect 2 "$dir/in.mvd" --emf "$dir/a.emf"
expect 2 "$dir/in.mvd" --layout 0 --pdf "$dir/a.pdf" --copies drei
expect 1 "$dir/missing.mvd" --layout 0 --pdf "$dir/a.pdf"
expect 3 "$dir/in.mvd" --layout 7 --pdf "$dir/a.pdf"
grep -q "Layout 7" "$dir/err.txt" || fail "no message for a missing layout"
expect 3 "$dir/in.mvd" --layout 0 --pdf "$dir/no/such/folder/a.pdf"
grep -q "PDF-Datei konnte nicht geschrieben werden" "$dir/err.txt" || fail "no message for an unwritable PDF"
expect 3 "$dir/in.mvd" --layout 0 --pdf "$dir/a.pdf" --from 5
expect 3 "$dir/in.mvd" --layout 0 --emf "$dir/a.emf" --page 9
grep -q "EMF-Datei gespeichert" "$dir/err.txt" || fail "no message for a missing page"
expect 3 "$dir/in.mvd" --layout 0 --printer melvard-keine-warteschlange
grep -q "Druck konnte nicht ausgef" "$dir/err.txt" || fail "no message for a missing printer"
[ -z "$(ls -A "$dir" | grep -v -e '^in.mvd$' -e '^out.txt$' -e '^err.txt$')" ] || fail "a failed run left a file: $(ls -A "$dir")"

expect 0 "$dir/in.mvd" --layout 0 --pdf "$dir/a.pdf" --watermark ENTWURF --running-count --scale 80 --shift 10,-20
pdfinfo "$dir/a.pdf" | grep -q "Pages: *2" || fail "the PDF has not the layout's two pages"
pdfinfo "$dir/a.pdf" | grep -q "Page size: *595 x 842 pts" || fail "the PDF page is not the page set-up's size"
pdffonts "$dir/a.pdf" | grep -q "^Orvillo.* yes " || fail "the music font is not embedded"
pdftotext "$dir/a.pdf" - | tr -d ' \n' | grep -q ENTWURF || fail "no watermark text"
expect 0 "$dir/in.mvd" --layout 0 --pdf "$dir/odd.pdf" --odd
pdfinfo "$dir/odd.pdf" | grep -q "Pages: *1" || fail "odd pages of two are not one"
expect 0 "$dir/in.mvd" --pdf "$dir/concept.pdf"
expect 0 "$dir/in.mvd" --new-layout --pdf "$dir/new.pdf" --running-count
pdftotext "$dir/new.pdf" - | grep -q "§1" || fail "a new layout's PDF has no running bar count"
expect 2 "$dir/in.mvd" --layout 0 --new-layout --pdf "$dir/both.pdf"
# A PDF that does not fit (a file-size limit stands for a full disk) fails
# with the reason, and the good PDF of that name keeps its bytes.
for pdf in a concept; do
    if [ "$pdf" = a ]; then layout="--layout 0"; else layout=""; fi
    cp "$dir/$pdf.pdf" "$dir/good.pdf"
    # shellcheck disable=SC2086
    ( trap '' XFSZ; ulimit -f 4; exec "$tool" "$dir/in.mvd" $layout --pdf "$dir/$pdf.pdf" ) > "$dir/out.txt" 2> "$dir/err.txt"
    got=$?
    [ "$got" -eq 3 ] || fail "a PDF beyond the size limit exits $got, not 3"
    grep -q "PDF-Datei konnte nicht geschrieben werden" "$dir/err.txt" || fail "no message for a PDF that does not fit"
    grep -q "als das System f" "$dir/err.txt" || fail "no reason for a PDF that does not fit: $(cat "$dir/err.txt")"
    cmp -s "$dir/good.pdf" "$dir/$pdf.pdf" || fail "a PDF that did not fit replaced the good one"
    [ -z "$(ls -A "$dir" | grep "^\.$pdf\.pdf")" ] || fail "a PDF that did not fit left its temporary file"
    rm "$dir/good.pdf"
done
pdfinfo "$dir/concept.pdf" | grep -q "Pages: *1" || fail "the concept view is not one page"
expect 0 "$dir/in.mvd" --layout 0 --emf "$dir/a.emf" --page 1
python3 "$(dirname "$0")/../render/tests/emf_check.py" "$dir/a.emf" > "$dir/emf.json" || fail "the metafile does not read back"
if command -v emf2svg-conv > /dev/null; then
    emf2svg-conv -i "$dir/a.emf" -o "$dir/a.svg" || fail "emf2svg-conv cannot read the metafile"
fi
cmp -s "$fixture" "$dir/in.mvd" || fail "the input changed"
echo ok
