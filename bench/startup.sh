#!/usr/bin/env bash
# Start-up of the desktop program to its first painted frame, on generated ledgers.
#
# bench/startup.sh [--records "400 10000 100000"] [--runs 3] [--program PATH]
#
# For each size: a cold start (a fresh copy of the database, so no state snapshot beside it) and a
# second start (the snapshot the first one wrote). Each line gives the first frame as the program
# measures it, its resident memory then, and user+system CPU, wall time and minor page faults of the
# whole run (VANTORY_STARTUP_EXIT ends it right after the frame). Needs Xvfb; the quote service and
# the update host are pointed at closed loopback ports, and the session bus at nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

records="400 10000 100000"
runs=3
program=""
while [ $# -gt 0 ]; do
  case "$1" in
    --records) records=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    *) echo "bench/startup.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

cmake --preset release >/dev/null
targets=(vantory-cli vantory-ledgergen)
[ -n "$program" ] || targets+=(vantory)
cmake --build build/release -j2 --target "${targets[@]}" >/dev/null
program=${program:-$PWD/build/release/src/host/vantory}
cli=$PWD/build/release/cli/vantory-cli
gen=$PWD/build/release/tools/ledgergen/vantory-ledgergen

dir=$(mktemp -d)
display=:$((50 + RANDOM % 40))
Xvfb "$display" -screen 0 1440x900x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$dir"' EXIT
sleep 1
mkdir -p "$dir/home" "$dir/runtime"
chmod 700 "$dir/runtime"

start() {
  rm -rf "$dir/home/.config" "$dir/home/.local"
  env DISPLAY="$display" VANTORY_STARTUP_TIMING=1 VANTORY_STARTUP_EXIT=1 VANTORY_DB="$dir/run.db" \
    VANTORY_QUOTE_BASE=http://127.0.0.1:1 VANTORY_UPDATE_BASE=http://127.0.0.1:9 \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent XDG_RUNTIME_DIR="$dir/runtime" HOME="$dir/home" \
    /usr/bin/time -f "TIME %U %S %e %R" "$program" 2>&1 |
    awk '/first frame painted/ {frame = $(NF - 3); rss = $(NF - 1)}
         /^TIME/ {printf "frame %7.1f ms  %6.1f MiB  cpu %.2f s  wall %.2f s  faults %d\n", frame, rss, $2 + $3, $4, $5}'
}

for n in $records; do
  "$gen" --records "$n" --seed 3 "$dir/ledger.json" >/dev/null
  rm -f "$dir/base.db"*
  VANTORY_DB="$dir/base.db" HOME="$dir/home" "$cli" import "$dir/ledger.json" >/dev/null
  rm -f "$dir/base.db.state"
  for i in $(seq "$runs"); do
    rm -f "$dir/run.db"*
    cp "$dir/base.db" "$dir/run.db"
    printf '%7s records, cold:   ' "$n"
    start
    printf '%7s records, second: ' "$n"
    start
  done
done
