#!/bin/sh
# A private MariaDB server for the news window's tests.
#   news_server.sh start STATE   installs a data folder in a fresh temporary
#                                folder, starts the server there on a Unix
#                                socket (no TCP port), loads the news fixture
#                                and writes the socket path and the server's
#                                pid into STATE.
#   news_server.sh stop STATE    ends exactly that server and removes its
#                                folder.
# Without the server programs, start writes nothing and the tests skip.
set -eu
action=$1
state=$2
here=$(cd "$(dirname "$0")" && pwd)

case "$action" in
start)
    rm -rf "$state"
    mkdir -p "$state"
    if ! command -v mariadbd >/dev/null 2>&1 && [ ! -x /usr/sbin/mariadbd ]; then
        echo "news server: mariadbd is not installed; the news tests skip"
        exit 0
    fi
    server=$(command -v mariadbd || echo /usr/sbin/mariadbd)
    dir=$(mktemp -d /tmp/mvd-news.XXXXXX)
    user=""
    if [ "$(id -u)" -eq 0 ]; then
        user="--user=root"
    fi
    mariadb-install-db --no-defaults --datadir="$dir/data" --auth-root-authentication-method=normal \
        --skip-test-db $user >"$dir/install.log" 2>&1 || { cat "$dir/install.log"; exit 1; }
    "$server" --no-defaults --datadir="$dir/data" --socket="$dir/sock" --pid-file="$dir/server.pid" \
        --skip-networking --log-error="$dir/error.log" $user >/dev/null 2>&1 &
    echo $! >"$state/pid"
    echo "$dir" >"$state/dir"
    tries=0
    until mariadb --no-defaults --socket="$dir/sock" -uroot -e "SELECT 1" >/dev/null 2>&1; do
        tries=$((tries + 1))
        if [ $tries -gt 300 ]; then
            echo "news server: no socket after 30 s"
            cat "$dir/error.log"
            exit 1
        fi
        sleep 0.1
    done
    mariadb --no-defaults --socket="$dir/sock" -uroot <"$here/news_fixture.sql"
    echo "$dir/sock" >"$state/socket"
    ;;
stop)
    if [ -f "$state/pid" ]; then
        pid=$(cat "$state/pid")
        kill "$pid" 2>/dev/null || true
        tries=0
        while kill -0 "$pid" 2>/dev/null && [ $tries -lt 300 ]; do
            tries=$((tries + 1))
            sleep 0.1
        done
    fi
    if [ -f "$state/dir" ]; then
        rm -rf "$(cat "$state/dir")"
    fi
    rm -rf "$state"
    ;;
*)
    echo "usage: news_server.sh start|stop STATE" >&2
    exit 2
    ;;
esac
