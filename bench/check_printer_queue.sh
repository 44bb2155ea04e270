#!/bin/sh
# The print dialog on a real queue: a private cupsd with a cups-pdf queue
# as the default printer; a held job and then a pending job must show
# their texts in the dialog's status line, and a job from the dialog must
# arrive as a PDF with the layout's page count, which the status bar
# names. Skips (status 77) where cupsd or cups-pdf cannot run here.
# DRIVER MAKE_WORK SCRATCHDIR
driver="$1"
make_work="$2"
dir="$3"
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/cups_scheduler.sh"
start_private_cups "$dir"
lpadmin -d MelvardTest 2> /dev/null || fail "the queue cannot be made the default"
"$make_work" "$dir/work.mvd" > /dev/null || fail "no work"
printf 'Seite\n' > "$dir/job.txt"

status() {
    printf 'action PrintActn\nexpect DruckenDlg\ndump LStatusText\ndump LTypText\ndump LOrtText\npng %s\npress cancelbtn\n' "$2" \
        | QT_QPA_PLATFORM=offscreen "$driver" "$dir/work.mvd" - > "$dir/$1.txt" 2>&1 || fail "$(cat "$dir/$1.txt")"
    sed -n 's/^LStatusText.caption=//p' "$dir/$1.txt"
}

lp -d MelvardTest -H hold -t Wartend "$dir/job.txt" > /dev/null || fail "no held job"
shown="$(status held "$dir/held.png")"
[ "$shown" = "Wartend (angehalten)" ] || fail "held job shows \"$shown\""
grep -q "^LTypText.caption=Generic CUPS-PDF" "$dir/held.txt" || fail "no make and model: $(cat "$dir/held.txt")"
grep -q "^LOrtText.caption=cups-pdf:/$" "$dir/held.txt" || fail "no place: $(cat "$dir/held.txt")"
cancel -a MelvardTest
cupsdisable MelvardTest
lp -d MelvardTest -t Zweiter "$dir/job.txt" > /dev/null || fail "no pending job"
shown="$(status pending "$dir/pending.png")"
[ "$shown" = "Zweiter (in Warteschlange)" ] || fail "pending job shows \"$shown\""
cancel -a MelvardTest
cupsenable MelvardTest

touch "$dir/stamp"
sleep 0.01
printf 'action PrintActn\nexpect DruckenDlg\npress OKbtn\n' \
    | QT_QPA_PLATFORM=offscreen "$driver" "$dir/work.mvd" - > "$dir/print.txt" 2>&1 || fail "$(cat "$dir/print.txt")"
wait_for_empty_queue
new="$(cd "$pdf_out" && find . -maxdepth 1 -name '*.pdf' -newer "$dir/stamp" | sed 's|^\./||')"
[ "$(echo "$new" | grep -c '\.pdf$')" -eq 1 ] || fail "not one job of PDF: $new ($(tail -3 "$dir/log/error_log"))"
pages="$(pdfinfo "$pdf_out/$new" | sed -n 's/^Pages: *//p')"
rm -f "$pdf_out/$new"
[ "$pages" = 11 ] || fail "the job has $pages pages, not 11"
grep -qx "message	status	Gedruckt: 11 Seiten an MelvardTest" "$dir/print.txt" \
    || fail "the status bar does not say the job went out: $(cat "$dir/print.txt")"
echo ok
