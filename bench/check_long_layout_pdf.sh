#!/bin/sh
# A layout of more pages than the print dialog's "bis" field starts with
# (999): a PDF without --to goes on to the layout's last page. Drawn from
# page 995 on, which keeps the run short: pages 995 to 1001, the last one
# naming its number. Skips (status 77) without the poppler tools.
# TOOL MAKER SCRATCHDIR
tool="$1"
maker="$2"
dir="$3"
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
command -v pdfinfo > /dev/null && command -v pdftotext > /dev/null || skip "no poppler tools"
mkdir -p "$dir"
rm -f "$dir/long.mvd" "$dir/long.pdf"
"$maker" "$dir/long.mvd" 1001 || fail "the long layout was not written"
"$tool" "$dir/long.mvd" --layout 0 --from 995 --pdf "$dir/long.pdf" > "$dir/out.txt" 2> "$dir/err.txt" \
    || fail "no PDF: $(cat "$dir/err.txt")"
pages=$(pdfinfo "$dir/long.pdf" | sed -n 's/^Pages: *//p')
[ "$pages" = 7 ] || fail "the PDF has $pages pages, not the 7 from page 995 to 1001"
pdftotext -f 7 -l 7 "$dir/long.pdf" - | grep -q "Seite 1001" || fail "the last page is not page 1001"
echo ok
