# The help menu's windows in the running program: the work browser over a
# folder with subfolders, a link loop, a pipe and a damaged file, opening a
# layout from it; the category editor; the about box; the bar test view of
# the developer menu; the news window unconfigured and against the private
# news server.
mkdir -p "$OUT/works/sub"
cp "$FIXTURES/../../fixtures/layout-work.mvd" "$OUT/works/lied.mvd"
cp "$FIXTURES/../../fixtures/rich-work.mvd" "$OUT/works/sub/SONATE.MVD"
printf 'MVD\023kaputt' > "$OUT/works/sub/kaputt.mvd"
mkfifo "$OUT/works/sub/pipe.mvd"
ln -s .. "$OUT/works/sub/schleife"

cat > "$OUT/browser.mvs" <<SCRIPT
action BrowserActn
expect MvdBrowserForm
file $OUT/works
press SpeedButton1
wait 1500
dump Ldateien
dump Lstimmen
dump werkview
png $OUT/browser.png
set PageControl1.currentIndex 2
dump Layoutview
set Layoutview.selected 0
press BitBtn1
clipboard
press loadbtn
state
SCRIPT
"$MVD_SCRIPT" new "$OUT/browser.mvs" --settings "$OUT/home" > "$OUT/browser.txt"
grep -q "^message	file	Basispfad wählen	" "$OUT/browser.txt"
grep -q "^Ldateien.caption=3$" "$OUT/browser.txt"
grep -q "^werkview.items=.*|lied.mvd|$OUT/works/|" "$OUT/browser.txt"
grep -q "^werkview.items=.*|SONATE.MVD|$OUT/works/sub/|" "$OUT/browser.txt"
grep -q "^werkview.count=2$" "$OUT/browser.txt"
grep -q "^Name	Werk	$" "$OUT/browser.txt"
grep -q "^clipboard	text/plain$" "$OUT/browser.txt"
# The work is open with the chosen layout shown.
grep -q "^state	.*	layout=0	" "$OUT/browser.txt"
grep -q "^state	.*	changed=0	" "$OUT/browser.txt"

cat > "$OUT/others.mvs" <<SCRIPT
action KatActn
expect KatForm
dump StringGrid1
press OKbtn
action AboutAction
expect AboutForm
dump Lversion
dump Lspeicher
set PageControl1.currentIndex 1
png $OUT/about.png
press BitBtn1
menu "SUPER/ShowTakt"
expect FormShowTakte
set VonTakt.text 2
set Edit1.text 100
png $OUT/showtakt.png
press Button1
dump WebActn
action WebInfoActn
expect webinfoForm
dump Lstatus
png $OUT/news-unconfigured.png
press OKbtn
SCRIPT
"$MVD_SCRIPT" "$OUT/works/lied.mvd" "$OUT/others.mvs" --settings "$OUT/home" > "$OUT/others.txt"
grep -q "^Lversion.caption=2.00.198$" "$OUT/others.txt"
grep -q "^Lspeicher.caption=[0-9.]* KB$" "$OUT/others.txt"
grep -q "^WebActn.visible=0$" "$OUT/others.txt"
grep -q "^Lstatus.caption=Versionsinformationen sind nicht eingerichtet.\\\\n" "$OUT/others.txt"
test -f "$OUT/home/melvard2/kat.orv"

# A category file that cannot be written is said so; nothing half written.
ini="$OUT/home/melvard2/melvard.ini"
sed -i "s|^KAT=.*|KAT=$OUT/works|" "$ini"
printf 'action KatActn\nexpect KatForm\npress OKbtn\n' > "$OUT/kat.mvs"
"$MVD_SCRIPT" new "$OUT/kat.mvs" --settings "$OUT/home" > "$OUT/kat.txt"
grep -q "^message	error	Kategoriedatei konnte nicht geschrieben werden: $OUT/works$" "$OUT/kat.txt"

# Against the private news server, when there is one.
state="$(dirname "$MVD_SCRIPT")/../news-server"
if [ -f "$state/socket" ]; then
    grep -v '^\[Web\]$' "$ini" > "$OUT/ini.tmp"
    {
        cat "$OUT/ini.tmp"
        printf '[Web]\ninfo=0\nSocket=%s\nDatenbank=melvard-news\nBenutzer=leser\nPasswort=lesen\nZeitlimit=3\n' \
            "$(cat "$state/socket")"
        printf 'Webseite=https://melvard.example/\n'
    } > "$ini"
    cat > "$OUT/news.mvs" <<SCRIPT
dump WebActn
action WebInfoActn
expect webinfoForm
wait 3000
dump Lverfuegbar
dump RichEdit1
dump RichEdit4
png $OUT/news.png
press BitBtn1
press OKbtn
SCRIPT
    "$MVD_SCRIPT" new "$OUT/news.mvs" --settings "$OUT/home" > "$OUT/news.txt"
    grep -q "^WebActn.visible=1$" "$OUT/news.txt"
    grep -q "^Lverfuegbar.caption=2.00.198$" "$OUT/news.txt"
    grep -qF 'RichEdit1.text=Version: 2.00.198\nNeue Notenköpfe für Schlagzeug\n<b>fett</b> & <i>kursiv</i>\n' "$OUT/news.txt"
    grep -q "^RichEdit4.text=Version: 2.00.195$" "$OUT/news.txt"
    grep -q "^message	open	https://melvard.example/$" "$OUT/news.txt"
    ! grep -q "lesen" "$OUT/news.txt"
    test "$(stat -c %a "$ini")" = 600
fi
