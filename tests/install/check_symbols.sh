#!/usr/bin/env bash
# check_symbols.sh LIBRARY EXPECTED: the library's defined dynamic symbols, demangled, are exactly
# the list in EXPECTED (one a line, sorted); the arbitration functions are exported undecorated.
# With UPDATE=1 it rewrites EXPECTED instead, for a deliberate change of the interface.
set -euo pipefail
library=$1 expected=$2
raw=$(nm -D --defined-only "$library")
demangled=$(nm -D --defined-only -C "$library")
actual=$(cut -d' ' -f3- <<<"$demangled" | LC_ALL=C sort -u)
if [[ ${UPDATE:-0} == 1 ]]; then
  printf '%s\n' "$actual" > "$expected"
  exit 0
fi
status=0
if ! diff -u "$expected" <(printf '%s\n' "$actual"); then
  echo "the exported symbols differ from $expected (- expected, + exported)"
  status=1
fi
for plain in EnterInstrumentUser EnterInstrumentEditor; do
  if ! grep -qE " T ${plain}\$" <<<"$raw"; then
    echo "$plain is not exported under its plain name"
    status=1
  fi
done
if grep -E 'mdb_|orvanta::|std::|__gnu_cxx::' <<<"$demangled"; then
  echo "implementation symbols are exported"
  status=1
fi
exit $status
