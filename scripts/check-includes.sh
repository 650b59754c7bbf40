#!/usr/bin/env bash
# Holds the code to the folder graph of docs/ARCHITECTURE.md: every
# '#include "folder/..."' in src/ from one folder into another must be an
# edge that the map's table allows. Prints each include that breaks the
# table (file, line, include) and exits 1; prints the edge counts with -v.
set -euo pipefail
cd "$(dirname "$0")/.."
map=docs/ARCHITECTURE.md
verbose=0
[ "${1:-}" = "-v" ] && verbose=1

# The table: the rows between the markers, "| folder | may include |", the
# allowed folders separated by commas ("-" for none).
allowed=$(awk '
  /<!-- include-table-begin -->/ { on = 1; next }
  /<!-- include-table-end -->/ { on = 0 }
  on && /^\|/ {
    n = split($0, cell, "|")
    from = cell[2]; to = cell[3]
    gsub(/[ `]/, "", from); gsub(/[ `]/, "", to)
    if (from == "" || from ~ /^-+$/ || from == "folder") next
    print from ":" to
  }' "$map")
if [ -z "$allowed" ]; then
  echo "check-includes: no include table found in $map" >&2
  exit 2
fi

declare -A may
for row in $allowed; do may[${row%%:*}]=",${row#*:},"; done

# Every folder under src/ has a row, and every row names a folder.
status=0
for dir in src/*/; do
  folder=$(basename "$dir")
  if [ -z "${may[$folder]+x}" ]; then
    echo "check-includes: src/$folder has no row in the table of $map"
    status=1
  fi
done
for folder in "${!may[@]}"; do
  if [ ! -d "src/$folder" ]; then
    echo "check-includes: the table of $map names $folder, which is no folder of src/"
    status=1
  fi
done

declare -A count
while IFS=: read -r file line text; do
  from=$(cut -d/ -f2 <<<"$file")
  target=$(sed -E 's/.*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$text")
  [[ "$target" == */* ]] || continue
  to=${target%%/*}
  [ -d "src/$to" ] || continue
  [ "$to" = "$from" ] && continue
  count["$from -> $to"]=$(( ${count["$from -> $to"]:-0} + 1 ))
  if [[ "${may[$from]:-}" != *",$to,"* ]]; then
    echo "$file:$line: #include \"$target\": $from may not include $to (docs/ARCHITECTURE.md)"
    status=1
  fi
done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src --include='*.h' --include='*.cpp' \
           --include='*.inc' --include='*.y' --include='*.l' | sort)

if [ "$verbose" = 1 ]; then
  for edge in "${!count[@]}"; do echo "${count[$edge]} $edge"; done | sort -k2
fi
if [ "$status" = 0 ]; then echo "check-includes: every include between folders is allowed"; fi
exit $status
