#!/bin/sh
# A print job on a local cups-pdf queue, as a user with CUPS would print:
# a private cupsd is started, a queue that writes PDF files is added, and a
# collated two-copy job of three pages must arrive as two PDF files of three
# pages. Skips (status 77) where cupsd or cups-pdf cannot run here.
# TOOL MAKE_WORK SCRATCHDIR
tool="$1"
make_work="$2"
dir="$3"
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
[ -x /usr/sbin/cupsd ] && [ -x /usr/lib/cups/backend/cups-pdf ] || skip "cups or cups-pdf is not installed"
[ "$(id -u)" -eq 0 ] || skip "cups-pdf writes its files only for a CUPS run as root"
rm -rf "$dir"
mkdir -p "$dir/root/ppd" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log"
chmod 755 "$dir" "$dir/spool"
cat > "$dir/cupsd.conf" << CONF
Listen $dir/cups.sock
LogLevel warn
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
CONF
cat > "$dir/cups-files.conf" << CONF
ServerRoot $dir/root
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
SystemGroup root
User lp
Group lp
CONF
[ -f /etc/cups/cups-pdf.conf ] && cp /etc/cups/cups-pdf.conf "$dir/root/"
/usr/sbin/cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" > "$dir/cupsd.out" 2>&1 &
cupsd=$!
trap 'kill "$cupsd" 2> /dev/null; wait "$cupsd" 2> /dev/null' EXIT
export CUPS_SERVER="$dir/cups.sock"
i=0
while [ ! -S "$dir/cups.sock" ] && [ "$i" -lt 50 ]; do
    sleep 0.1
    i=$((i + 1))
done
[ -S "$dir/cups.sock" ] || skip "cupsd does not start here: $(cat "$dir/cupsd.out")"
lpadmin -p MelvardTest -v cups-pdf:/ -E -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd 2> /dev/null || skip "the cups-pdf queue cannot be added"
out="$(getent passwd "$(id -un)" | cut -d: -f6)/PDF"
mkdir -p "$out"
# Job files are named by title and job number, which a fresh cupsd starts
# again at 1: what this run wrote is what changed after the stamp.
touch "$dir/stamp"
sleep 0.01
"$make_work" "$dir/work.mvd" > /dev/null || fail "no work"
QT_QPA_PLATFORM=offscreen "$tool" "$dir/work.mvd" --layout 0 --printer MelvardTest --from 2 --to 4 --copies 2 --collate \
    || fail "the print job was refused"
i=0
while [ "$(lpstat -o MelvardTest 2> /dev/null | wc -l)" -gt 0 ] && [ "$i" -lt 300 ]; do
    sleep 0.1
    i=$((i + 1))
done
sleep 1
new="$(cd "$out" && find . -maxdepth 1 -name '*.pdf' -newer "$dir/stamp" | sed 's|^\./||')"
[ "$(echo "$new" | grep -c '\.pdf$')" -eq 2 ] || fail "not two jobs of PDF: $new ($(tail -3 "$dir/log/error_log"))"
for f in $new; do
    pages="$(pdfinfo "$out/$f" | sed -n 's/^Pages: *//p')"
    rm -f "$out/$f"
    [ "$pages" = 3 ] || fail "$f has $pages pages, not 3"
done
echo ok
