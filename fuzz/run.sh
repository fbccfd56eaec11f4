#!/usr/bin/env bash
# Runs the RTF fuzz targets one after the other, each for half the time:
#   run.sh BUILD_DIR SECONDS [TARGET...]
# TARGET is rtf_read_fuzzer and/or rtf_write_fuzzer (both by default).
#
# Seeds: the documents fuzz/make_seeds.py makes, and the regression files
# of tests/platform/rtf/fuzz-regressions. The dictionary is printed by
# make_dict from the reader's own table of control words. What each target
# finds worth keeping grows in BUILD_DIR/corpus-TARGET from run to run.
# Inputs that crash land in BUILD_DIR/crashes; keep each one, minimised
# (-minimize_crash=1), as a regression file once the fault is fixed.
set -euo pipefail
build=${1:?build dir}
seconds=${2:-600}
shift $(( $# >= 2 ? 2 : $# ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(rtf_read_fuzzer rtf_write_fuzzer)
here=$(cd "$(dirname "$0")" && pwd)
regressions=$here/../tests/platform/rtf/fuzz-regressions

mkdir -p "$build/seeds" "$build/crashes" "$build/logs"
python3 "$here/make_seeds.py" "$build/seeds"
"$build/make_dict" > "$build/rtf.dict"

each=$(( seconds / ${#targets[@]} ))
status=0
for target in "${targets[@]}"; do
  corpus=$build/corpus-$target
  mkdir -p "$corpus"
  log="$build/logs/$target-$(date -u +%Y%m%dT%H%M%S).log"
  echo "$target: fuzzing for ${each}s; log: $log"
  set +e
  # Small inputs are fast ones; every part of the reader fits in a few KB.
  # One worker process (-fork=1) that goes on after a crash, keeping it.
  nice -n 19 "$build/$target" "$corpus" "$build/seeds" "$regressions" \
    -dict="$build/rtf.dict" -max_len=4096 -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
    -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$each" -artifact_prefix="$build/crashes/$target-" \
    >"$log" 2>&1
  rc=$?
  set -e
  [ $rc -eq 0 ] || status=$rc
  # The last progress line: executions, coverage, crashes found.
  grep -E '^#[0-9]+: cov' "$log" | tail -1 || true
done
ls "$build/crashes" | sed 's/^/crash: /'
exit $status
