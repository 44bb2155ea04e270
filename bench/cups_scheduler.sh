# Sourced by the printer checks: a private CUPS scheduler with its own
# configuration and socket in a scratch folder, and a cups-pdf queue
# "MelvardTest" on it. Needs skip and fail defined by the caller; exits
# through skip (status 77) where cupsd or cups-pdf cannot run here.
# start_private_cups DIR: starts the scheduler, exports CUPS_SERVER, adds
# the queue, and sets pdf_out to the folder cups-pdf writes into.
start_private_cups() {
    dir="$1"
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
    lpadmin -p MelvardTest -v cups-pdf:/ -E -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd 2> /dev/null \
        || skip "the cups-pdf queue cannot be added"
    pdf_out="$(getent passwd "$(id -un)" | cut -d: -f6)/PDF"
    mkdir -p "$pdf_out"
}

# wait_for_empty_queue: until every queue has printed everything (30 s at
# most).
wait_for_empty_queue() {
    i=0
    while [ "$(lpstat -o 2> /dev/null | wc -l)" -gt 0 ] && [ "$i" -lt 300 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    sleep 1
}
