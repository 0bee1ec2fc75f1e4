#!/bin/sh
# Runs each test program given, whole, with a temporary folder of its own,
# and fails when the program fails or leaves anything in that folder.
#   NothingLeftBehind.sh <test program>...
status=0
for program in "$@"; do
  name=$(basename "$program")
  tmp=$(mktemp -d) || exit 1
  log=$(cd "$(dirname "$program")" && TMPDIR=$tmp "$program" 2>&1)
  rc=$?
  if [ "$rc" != 0 ]; then
    echo "$name failed (exit status $rc):"
    printf '%s\n' "$log" | grep -E '^\[  FAILED  \]|Failure' | head -20
    status=1
  fi
  left=$(find "$tmp" -mindepth 1 | sed "s|^$tmp/||")
  if [ -n "$left" ]; then
    echo "$name left in the temporary folder:"
    printf '%s\n' "$left" | head -40
    status=1
  else
    echo "$name left nothing in the temporary folder"
  fi
  rm -rf "$tmp"
done
exit $status
