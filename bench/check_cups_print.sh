#!/bin/sh
# A print job on a local cups-pdf queue, as a user with CUPS would print:
# a private cupsd is started, a queue that writes PDF files is added, and a
# collated two-copy job of three pages must arrive as two PDF files of three
# pages; a printed page must stand where the same page of the PDF export
# stands (their ink's bounding boxes within half a point). Skips (status
# 77) where cupsd or cups-pdf cannot run here.
# TOOL MAKE_WORK SCRATCHDIR
tool="$1"
make_work="$2"
dir="$3"
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/cups_scheduler.sh"
start_private_cups "$dir"
out="$pdf_out"
# Job files are named by title and job number, which a fresh cupsd starts
# again at 1: what this run wrote is what changed after the stamp.
touch "$dir/stamp"
sleep 0.01
"$make_work" "$dir/work.mvd" > /dev/null || fail "no work"
QT_QPA_PLATFORM=offscreen "$tool" "$dir/work.mvd" --layout 0 --printer MelvardTest --from 2 --to 4 --copies 2 --collate \
    || fail "the print job was refused"
wait_for_empty_queue
new="$(cd "$out" && find . -maxdepth 1 -name '*.pdf' -newer "$dir/stamp" | sed 's|^\./||')"
[ "$(echo "$new" | grep -c '\.pdf$')" -eq 2 ] || fail "not two jobs of PDF: $new ($(tail -3 "$dir/log/error_log"))"
for f in $new; do
    pages="$(pdfinfo "$out/$f" | sed -n 's/^Pages: *//p')"
    rm -f "$out/$f"
    [ "$pages" = 3 ] || fail "$f has $pages pages, not 3"
done

# The ink's bounding box of page 1 of a PDF, in points from the paper's
# lower left corner: "LEFT BOTTOM RIGHT TOP".
ink() {
    gs -q -dSAFER -dBATCH -dNOPAUSE -dFirstPage=1 -dLastPage=1 -sDEVICE=bbox "$1" 2>&1 \
        | sed -n 's/^%%HiResBoundingBox: *//p' | head -1
}
command -v gs > /dev/null || skip "no ghostscript to measure the ink"
touch "$dir/stamp"
sleep 0.01
QT_QPA_PLATFORM=offscreen "$tool" "$dir/work.mvd" --layout 0 --printer MelvardTest --from 2 --to 2 \
    || fail "the one-page job was refused"
QT_QPA_PLATFORM=offscreen "$tool" "$dir/work.mvd" --layout 0 --pdf "$dir/export.pdf" --from 2 --to 2 \
    || fail "no PDF export"
wait_for_empty_queue
printed="$(cd "$out" && find . -maxdepth 1 -name '*.pdf' -newer "$dir/stamp" | sed 's|^\./||' | head -1)"
[ -n "$printed" ] || fail "the one-page job left no PDF ($(tail -3 "$dir/log/error_log"))"
cp "$out/$printed" "$dir/printed.pdf"
rm -f "$out/$printed"
set -- $(ink "$dir/printed.pdf") $(ink "$dir/export.pdf")
[ $# -eq 8 ] || fail "no ink measured: printed $(ink "$dir/printed.pdf"), exported $(ink "$dir/export.pdf")"
echo "$@" | awk '{ for (i = 1; i <= 4; ++i) { d = $i - $(i + 4); if (d < -0.5 || d > 0.5) exit 1 } }' \
    || fail "the printed page's ink stands at $1 $2 $3 $4, the PDF's at $5 $6 $7 $8 (points)"
echo ok
