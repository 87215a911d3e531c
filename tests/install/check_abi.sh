#!/usr/bin/env bash
# check_abi.sh BUILD_DIR: compares the ABI of the library built in BUILD_DIR (with debug
# information, which abidw reads) with its record, abi.xml: an incompatible change fails unless
# the SOVERSION changed with it; added functions and variables are reported until recorded.
# With UPDATE=1 it records the library's ABI instead, and the Debian symbols file with it (symbols
# added since keep this version as the one that brought them); it refuses to record an
# incompatible change under the same SOVERSION.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$1
record=$here/abi.xml
# What the library exports for orvreg alone is left out of the record and of the symbols file.
face=$here/tool_face.abignore
face_symbols='^ _Z(N7orvanta(5admin|8platform)|[0-9]+Reg(CloseKey|(OpenKeyEx|CreateKeyEx|QueryValueEx|SetValueEx|EnumKeyEx|EnumValue|DeleteValue|DeleteKey)W)P6HKEY__)'
symbols=$root/packaging/library.symbols
library=$(find "$build" -maxdepth 1 -name 'liborvanta-settings.so.*.*' -type f)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Type ids by hash and source paths relative to the tree: a record changes only with the ABI.
source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
abidw --headers-dir "$source/include/orvanta" --drop-private-types --suppressions "$face" \
  --no-show-locs --no-corpus-path \
  --no-comp-dir-path --type-id-style hash --out-file "$work/abi.xml" "$library"
sed -i "s|path='$source/|path='|" "$work/abi.xml"
soname() { grep -om1 "soname='[^']*'" "$1" | cut -d"'" -f2; }
built=$(soname "$work/abi.xml")
recorded=$(soname "$record" 2>/dev/null || true)

# Anything but added functions and variables (a removed or changed symbol, a changed type) is
# taken as incompatible; abidiff leaves the judgement of a changed type to us.
changed=0 added=0
if [[ -f $record ]]; then
  abidiff --no-added-syms --suppressions "$face" "$record" "$work/abi.xml" >"$work/report" ||
    changed=$?
  abidiff --suppressions "$face" "$record" "$work/abi.xml" >"$work/all" || added=$?
fi
if (((changed | added) & 3)); then
  cat "$work/report"
  echo "abidiff could not compare the library with $record"
  exit 1
fi
incompatible=0
[[ $built == "$recorded" ]] && ((changed)) && incompatible=1

if [[ ${UPDATE:-0} == 1 ]]; then
  if ((incompatible)); then
    cat "$work/report"
    echo "an incompatible ABI change needs a new SOVERSION; nothing recorded"
    exit 1
  fi
  cp "$work/abi.xml" "$record"
  # The symbols of the same SOVERSION keep the version that brought them.
  base=()
  [[ $built == "$recorded" && -f $symbols ]] && base=(-I"$symbols")
  dpkg-gensymbols -q -p"${built%%.so.*}${built##*.so.}" -v"$version" -e"$library" "${base[@]}" \
    -O"$work/symbols"
  grep -v '^#MISSING' "$work/symbols" | grep -vE "$face_symbols" >"$symbols"
  echo "recorded the ABI of $built in $record and its symbols in $symbols"
  exit 0
fi

if [[ ! -f $record ]]; then
  echo "no ABI record: make it with UPDATE=1 $0 $build"
  exit 1
fi
if ((incompatible)); then
  cat "$work/report"
  echo "incompatible ABI change under the same SOVERSION ($built): change the SOVERSION with it"
  exit 1
fi
if [[ $built != "$recorded" ]]; then
  echo "the SOVERSION changed ($recorded to $built), so the ABI may change: record it with UPDATE=1"
elif ((added)); then
  cat "$work/all"
  echo "added functions or variables, not recorded yet: record them with UPDATE=1 $0 $build"
else
  echo "ABI check: $built matches its record"
fi
