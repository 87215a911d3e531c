#!/usr/bin/env bash
# check_symbols.sh LIBRARY PUBLIC TOOL: the library's defined dynamic symbols, demangled, are
# exactly the lists in PUBLIC (the public headers' names) and TOOL (what it exports for orvreg
# alone: admin/export.h), one a line, sorted; the arbitration functions are exported undecorated.
# With UPDATE=1 it rewrites both lists instead, for a deliberate change of the interface.
set -euo pipefail
library=$1 public=$2 tool=$3
raw=$(nm -D --defined-only "$library")
demangled=$(nm -D --defined-only -C "$library")
actual=$(cut -d' ' -f3- <<<"$demangled" | LC_ALL=C sort -u)
# The tool's face: its own namespace and the registry seam (the nine calls and the operations
# beyond them).
tool_names='^(orvanta::(admin|platform)::|Reg(CloseKey|(OpenKeyEx|CreateKeyEx|QueryValueEx|SetValueEx|EnumKeyEx|EnumValue|DeleteValue|DeleteKey)W)\()'
if [[ ${UPDATE:-0} == 1 ]]; then
  grep -vE "$tool_names" <<<"$actual" > "$public"
  grep -E "$tool_names" <<<"$actual" > "$tool"
  exit 0
fi
status=0
if ! diff -u <(LC_ALL=C sort -u "$public" "$tool") <(printf '%s\n' "$actual"); then
  echo "the exported symbols differ from $public and $tool (- expected, + exported)"
  status=1
fi
if grep -E "$tool_names" "$public"; then
  echo "names of the tool's face are listed as public in $public"
  status=1
fi
for plain in EnterInstrumentUser EnterInstrumentEditor; do
  if ! grep -qE " T ${plain}\$" <<<"$raw"; then
    echo "$plain is not exported under its plain name"
    status=1
  fi
done
if grep -vxF -f "$tool" <<<"$actual" | grep -E 'mdb_|orvanta::|std::|__gnu_cxx::'; then
  echo "implementation symbols are exported"
  status=1
fi
exit $status
