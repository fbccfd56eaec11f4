#!/usr/bin/env bash
# Runs the RTF reader's fuzz target: run.sh BUILD_DIR SECONDS [CORPUS_DIR]
# Seeds: the real-world corpus (when present) and the reader's test fixtures.
# Inputs that crash land in BUILD_DIR/crashes; keep each one as a regression
# file in tests/platform/rtf/fuzz-regressions once the fault is fixed. Inputs
# grown from corpus seeds carry others' text: minimise them (-minimize_crash=1)
# or write an equivalent input before committing one.
set -euo pipefail
build=${1:?build dir}
seconds=${2:-600}
here=$(cd "$(dirname "$0")" && pwd)
corpus_src=${3:-$here/../../shared/corpus/rtf}

mkdir -p "$build/corpus" "$build/crashes" "$build/logs"
if [ -d "$corpus_src" ]; then
  cp -n "$corpus_src"/*.rtf "$build/corpus/" 2>/dev/null || true
fi
cp -n "$here"/../tests/platform/rtf/fuzz-regressions/* "$build/corpus/" 2>/dev/null || true

log="$build/logs/fuzz-$(date -u +%Y%m%dT%H%M%S).log"
echo "fuzzing for ${seconds}s; log: $log"
set +e
nice -n 19 "$build/rtf_read_fuzzer" "$build/corpus" \
  -dict="$here/rtf.dict" -max_len=262144 -timeout=20 -rss_limit_mb=2048 \
  -max_total_time="$seconds" -artifact_prefix="$build/crashes/" -print_final_stats=1 \
  >"$log" 2>&1
status=$?
set -e
grep -E '^(Done|stat::number_of_executed_units)' "$log" || true
ls "$build/crashes" | sed 's/^/crash: /'
exit $status
