#!/bin/sh
# Gives a copy of the program root the demo's settings: the bundled demo grid
# (DemoMap) as the map, the status line with the aircraft's values, the
# airport, navaid and fix symbols, the airspaces and the low airways; with a
# port, the MSFS link's port too. demo.sh runs it on its own copy; a user runs
# it on theirs:  scripts/demo-settings.sh ROOT [PORT]
set -eu
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 ROOT [PORT]   (ROOT: a copy of build/root)" >&2
  exit 2
fi
ROOT="$1"
INI="$ROOT/System/Plovik.ini"
if [ ! -f "$INI" ] || [ ! -d "$ROOT/DemoMap" ]; then
  echo "$0: $ROOT is no copy of the program root (no System/Plovik.ini or DemoMap)" >&2
  exit 1
fi

# Sets keys (key=value ...) of one section, which holds each of them.
ini_set() {
  section="$1"
  shift
  awk -v section="[$section]" -v pairs="$*" '
    BEGIN { n = split(pairs, list, " ")
            for (i = 1; i <= n; i++) { split(list[i], kv, "="); want[kv[1]] = kv[2] } }
    /^\[/ { inside = ($0 == section) }
    inside { split($0, kv, "="); if (kv[1] in want) { print kv[1] "=" want[kv[1]]; next } }
    { print }' "$INI" >"$INI.demo" && mv "$INI.demo" "$INI"
}

MAIN="Zorizeruverovu Plovik"
# The status line shows the aircraft's values rather than the map modes, and
# the airports, navaids, fixes, airspaces of every class and low airways of
# the shipped navigation data are shown.
# The shipped navigation data (round Hamburg, in the MSFS folder) is used
# whatever the simulator.
ini_set "$MAIN" MenuState=2 ShowAirports=1 NavVOR=1 NavNDB=1 ShowFix=1 NavASP=1 CTR=1 SelectedAirspace=ABCDEFGR \
  NavAirways=2 NavDatabase=6
# The map is the bundled demo grid (DemoMap): its catalogue becomes the one
# kept offline, naming it as a chart map of type 11 whose local store is
# chart layer 2 in LocalMapPath. When the maker's server answers, its own
# catalogue replaces this one.
cp "$ROOT/DemoMap/offline_catalogue.db" "$ROOT/System/offline_catalogue.db"
ini_set "$MAIN" LocalMapPath=../DemoMap SatMode=11 ServermapIndex=0 PreferedChartType=-11
if [ $# -eq 2 ]; then
  ini_set MSFS "Port=$2"
fi
