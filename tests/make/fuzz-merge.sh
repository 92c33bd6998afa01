#!/usr/bin/env bash
# `make fuzz-merge` merges once per fuzz target, every fuzz/*Fuzzer.cpp, into fuzz/min-corpus:
# run with stand-ins for the fuzzers that only write down how they were called.
#
#   fuzz-merge.sh SOURCE_DIR
set -uo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

source=$1
tmp=$(mktemp -d) || fail "mktemp"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/fuzz"
# Every target but those the Makefile names as running on inputs of their own.
exclude=$(make -s -C "$source" --no-print-directory --eval 'print-exclude: ; @echo $(FUZZ_MERGE_EXCLUDE)' print-exclude)
want=$(cd "$source/fuzz" && ls ./*Fuzzer.cpp | sed 's|^\./||; s|\.cpp$||' | grep -vxF -e "${exclude:-/}" | LC_ALL=C sort)
[ -n "$want" ] || fail "no fuzz targets in $source/fuzz"
for target in $want; do
  printf '#!/bin/sh\necho "%s $*" >> "%s"\n' "$target" "$tmp/calls" > "$tmp/fuzz/$target"
  chmod +x "$tmp/fuzz/$target"
done
make -s -C "$source" fuzz-merge FUZZ_BUILD="$tmp" > "$tmp/out" 2>&1 || fail "make fuzz-merge: $(cat "$tmp/out")"
got=$(awk '{ print $1 }' "$tmp/calls" | LC_ALL=C sort)
[ "$got" = "$want" ] || fail "merged targets: got '$got', want '$want'"
while read -r target merge into rest; do
  [ "$merge" = "-merge=1" ] && [ "$into" = "fuzz/min-corpus" ] || fail "$target called as: $merge $into $rest"
  [[ " $rest " == *" fuzz/regressions "* ]] || fail "$target does not merge fuzz/regressions: $rest"
done < "$tmp/calls"
