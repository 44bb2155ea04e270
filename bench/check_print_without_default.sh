#!/bin/sh
# Printing through the dialog where CUPS has no default destination: two
# cups-pdf queues on a private scheduler. The queue the dialog shows prints
# (one job of the layout's pages arrives from it as a PDF), another queue
# chosen there prints; a queue that refuses jobs, is stopped or is deleted
# between the dialog and the job gives a warning naming the queue and the
# scheduler's reason, and no job. Skips (status 77) where cupsd or cups-pdf
# cannot run here.
# DRIVER MAKE_WORK SCRATCHDIR
driver="$1"
make_work="$2"
dir="$3"
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
. "$(dirname "$0")/cups_scheduler.sh"
start_private_cups "$dir"
lpadmin -p MelvardZwei -v cups-pdf:/ -E -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd 2> /dev/null \
    || skip "a second cups-pdf queue cannot be added"
# Neither the environment nor the user's own options name a default.
unset PRINTER LPDEST
mkdir -p "$dir/home"
export HOME="$dir/home"
lpstat -d 2> /dev/null | grep -q "system default destination:" && fail "the scheduler has a default: $(lpstat -d)"
"$make_work" "$dir/work.mvd" > /dev/null || fail "no work"
pages_of_layout=11

# print NAME STEPS: runs the steps in the print dialog and presses OK.
print() {
    printf 'action PrintActn\nexpect DruckenDlg\n%bdump CDruckername\npress OKbtn\n' "$2" \
        | "$driver" "$dir/work.mvd" - > "$dir/$1.txt" 2>&1 || fail "$1: $(cat "$dir/$1.txt")"
}
# completed QUEUE: the number of jobs the queue has finished.
completed() {
    lpstat -W completed -o "$1" 2> /dev/null | wc -l
}
# new_pdfs: the PDF files cups-pdf wrote since the stamp.
new_pdfs() {
    (cd "$pdf_out" && find . -maxdepth 1 -name '*.pdf' -newer "$dir/stamp" | sed 's|^\./||')
}
stamp() {
    touch "$dir/stamp"
    sleep 0.01
}
# one_pdf_of_the_layout NAME: exactly one new PDF, of the layout's pages.
# cups-pdf may still be writing the file when the queue is empty: wait until
# it reads whole (30 s at most).
one_pdf_of_the_layout() {
    wait_for_empty_queue
    i=0
    while :; do
        new="$(new_pdfs)"
        if [ "$(echo "$new" | grep -c '\.pdf$')" -eq 1 ] && pdfinfo "$pdf_out/$new" > /dev/null 2>&1; then
            break
        fi
        [ "$i" -lt 300 ] || fail "$1: not one whole job of PDF: $new ($(tail -3 "$dir/log/error_log" 2> /dev/null))"
        sleep 0.1
        i=$((i + 1))
    done
    pages="$(pdfinfo "$pdf_out/$new" | sed -n 's/^Pages: *//p')"
    rm -f "$pdf_out/$new"
    [ "$pages" = "$pages_of_layout" ] || fail "$1: the job has $pages pages, not $pages_of_layout"
}
# refused NAME QUEUE REASON: a warning names the queue and the reason, and
# no job came.
refused() {
    grep -q "^message	warning	Der Druck konnte nicht ausgef.hrt werden\. .*\"$2\".*$3" "$dir/$1.txt" \
        || fail "$1: no warning naming $2 and \"$3\": $(grep '^message' "$dir/$1.txt")"
    sleep 1
    [ -z "$(new_pdfs)" ] || fail "$1: a job was printed: $(new_pdfs)"
    [ "$(lpstat -o 2> /dev/null | wc -l)" -eq 0 ] || fail "$1: a job is queued: $(lpstat -o)"
}

# The dialog shows the first queue; that queue prints.
stamp
print shown ""
grep -q "^CDruckername.currentText=MelvardTest$" "$dir/shown.txt" || fail "the dialog shows $(grep CDruckername "$dir/shown.txt")"
grep -q "^message	\(warning\|info\)" "$dir/shown.txt" && fail "printing said: $(grep '^message' "$dir/shown.txt")"
one_pdf_of_the_layout shown
[ "$(completed MelvardTest)" -eq 1 ] || fail "MelvardTest finished $(completed MelvardTest) jobs"

# Another queue chosen in the dialog prints.
stamp
print chosen 'set CDruckername.currentText MelvardZwei\n'
one_pdf_of_the_layout chosen
[ "$(completed MelvardZwei)" -eq 1 ] || fail "MelvardZwei finished $(completed MelvardZwei) jobs"
[ "$(completed MelvardTest)" -eq 1 ] || fail "the job went to MelvardTest"

# A queue that refuses jobs, and one that is stopped.
stamp
cupsreject -r "Wartung" MelvardTest
print rejecting ""
refused rejecting MelvardTest "nimmt keine Auftr.ge an: Wartung"
cupsaccept MelvardTest
cupsdisable -r "Papierstau" MelvardTest
print stopped ""
refused stopped MelvardTest "ist angehalten: Papierstau"
cupsenable MelvardTest

# A queue deleted while the dialog is open.
stamp
printf 'action PrintActn\nexpect DruckenDlg\nset CDruckername.currentText MelvardZwei\ndump CDruckername\nwait 5000\npress OKbtn\n' \
    | "$driver" "$dir/work.mvd" - > "$dir/deleted.txt" 2>&1 &
driven=$!
i=0
while ! grep -q "^CDruckername.currentText=MelvardZwei$" "$dir/deleted.txt" 2> /dev/null && [ "$i" -lt 300 ]; do
    sleep 0.1
    i=$((i + 1))
done
lpadmin -x MelvardZwei || fail "the queue cannot be deleted"
wait "$driven" || fail "deleted: $(cat "$dir/deleted.txt")"
refused deleted MelvardZwei "ist nicht erreichbar: ."
echo ok
