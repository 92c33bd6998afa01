#!/usr/bin/env bash
# Side by side in one run: `vantle-cli scan --jobs 2` over 1,000 typical small DLLs, against
# `readpe -f json` run per file (Debian pev) and a Python loop over pefile's dump_dict()
# (python3-pefile); then `json FILE` on the 100,000-import image against
# `imports FILE --descriptor 0` in text, with the peak memory of each.
#
#   bench/compare-scan.sh [BUILD]      (BUILD defaults to build-release, else build)
set -euo pipefail
build=${1:-}
if [ -z "$build" ]; then build=build-release; [ -x "$build/vantle-cli" ] || build=build; fi
cli=$build/vantle-cli
# The image makers: the release build has no benchmarks, the default build has them.
makers=$build/bench
[ -x "$makers/vantle_make_bench_images" ] || makers=build/bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$makers/vantle_make_bench_images" "$work" --dlls 1000
"$makers/vantle_make_import_images" "$work" > /dev/null
n=$(ls "$work/dlls" | wc -l)

cat > "$work/pefile-loop.py" <<'PY'
import os, sys, json, pefile
folder = sys.argv[1]
for name in sorted(os.listdir(folder)):
    pe = pefile.PE(os.path.join(folder, name))
    sys.stdout.write(json.dumps(pe.dump_dict(), default=str) + "\n")
PY

hyperfine -N --warmup 1 --runs 5 --export-json "$work/scan.json" \
  -n "vantle-cli scan --jobs 2" "$cli scan --jobs 2 $work/dlls" \
  -n "readpe -f json per file" "bash -c 'for f in $work/dlls/*; do readpe -f json \"\$f\"; done'" \
  -n "pefile dump_dict loop" "/usr/bin/python3 $work/pefile-loop.py $work/dlls" \
  --output=null
/usr/bin/python3 - "$work/scan.json" "$n" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
n = int(sys.argv[2])
ours = results[0]["mean"]
for r in results:
    print(f'{r["command"]:28s} {r["mean"]*1000:9.1f} ms  {n / r["mean"]:8.0f} files/s  {r["mean"] / ours:6.1f}x vantle')
PY

hyperfine -N --warmup 3 --runs 20 \
  "$cli json $work/imports-100k.exe" \
  "$cli imports $work/imports-100k.exe --descriptor 0" --output=null
for c in "json $work/imports-100k.exe" "imports $work/imports-100k.exe --descriptor 0" \
         "json $work/imports-1m.exe"; do
  /usr/bin/time -f "%M KB peak: vantle-cli $c" "$cli" $c > /dev/null
done
