#!/usr/bin/env bash
# The package check every start of scripts/run.sh runs first
# (scripts/setup.sh --check): the time of RUNS runs, and their mean.
#   bench/package_check_bench.sh [RUNS] [SETUP]
# SETUP is the setup script to time (default: this tree's), so that an
# older copy can be measured against it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-10}"
setup="${2:-$root/scripts/setup.sh}"
total=0
for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    bash "$setup" --check > /dev/null || true
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    total=$((total + ms))
    printf '%d ms\n' "$ms"
done
printf 'package check: mean %d ms over %d runs (%s)\n' $((total / runs)) "$runs" "$setup"
