# The filter run.sh puts between the build and the terminal, sourced by
# run.sh and by its test: melvard_build_progress LOG FIRST reads the build's
# output from standard input, appends every line to LOG and shows only
# ninja's status line, rewritten in place on a terminal and every tenth of
# the way otherwise. FIRST is 1 for the first build (run.sh has said so
# already), else 0: then "Melvard wird neu gebaut …" comes before the first
# step that builds something. Ninja checks the globbed source folders on
# every run ("Re-checking globbed directories..."): that step builds
# nothing, and a run that does nothing else says nothing.
melvard_build_progress() {
    local log="$1" first="$2"
    local tty=0 width shown=0 step=0 line built total what
    [ -t 2 ] && tty=1
    width=$( (tput cols 2>/dev/null || echo 80) | tail -n 1)
    # Lines are read one by one as ninja writes them (awk may hold them back
    # until its buffer fills).
    while IFS= read -r line; do
        printf '%s\n' "$line" >>"$log"
        [[ "$line" =~ ^\[([0-9]+)/([0-9]+)\]\ (.*)$ ]] || continue
        built=${BASH_REMATCH[1]}
        total=${BASH_REMATCH[2]}
        what=${BASH_REMATCH[3]}
        [[ "$what" == "Re-checking globbed directories"* ]] && continue
        if [ "$shown" = 0 ] && [ "$first" = 0 ]; then
            printf '%s\n' "Melvard wird neu gebaut …" >&2
        fi
        shown=1
        if [ "$tty" = 1 ]; then
            printf '\r\033[K%s' "${line:0:width-1}" >&2
        elif [ "$total" -gt 0 ] && [ $((10 * built / total)) -gt "$step" ]; then
            step=$((10 * built / total))
            printf '[%d/%d] %d %%\n' "$built" "$total" $((100 * built / total)) >&2
        fi
    done
    if [ "$shown" = 1 ] && [ "$tty" = 1 ]; then
        printf '\n' >&2
    fi
    return 0
}
