#!/usr/bin/env bash
# Runs the fuzz targets built in BUILD_DIR/fuzz.
#   fuzz/run.sh BUILD_DIR regress          each target once over every file of fuzz/corpus/<name>/
#   fuzz/run.sh BUILD_DIR fuzz SECONDS     every target at once, each for SECONDS, starting from
#                                          its seed corpus; what it finds stays in
#                                          BUILD_DIR/fuzz-work/ (the seed corpus is not changed)
# Prints one line per target; exits 1 when a target broke a rule or crashed.
# fuzz/reproducers/<name>/, when there, holds inputs that still break a rule of their target (run one with
# BUILD_DIR/fuzz/fuzz_<name> FILE); each joins the seed corpus once the rule holds.
set -uo pipefail

build=${1:?build folder}
mode=${2:?regress or fuzz}
seconds=${3:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$build/fuzz"
work="$build/fuzz-work"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

# Every target built; a name ending in _portable (the same target on the portable code path)
# shares the seed corpus of the name without it.
targets=()
for f in "$bin"/fuzz_*; do [ -x "$f" ] && targets+=("$(basename "$f" | sed 's/^fuzz_//')"); done
[ ${#targets[@]} -gt 0 ] || { echo "no fuzz targets in $bin" >&2; exit 1; }
seeds_of() { echo "$root/fuzz/corpus/${1%_portable}"; }
mkdir -p "$work"

failed=0
if [ "$mode" = regress ]; then
  for t in "${targets[@]}"; do
    seeds=("$(seeds_of "$t")"/*)
    log="$work/$t.regress.log"
    if "$bin/fuzz_$t" "${seeds[@]}" >"$log" 2>&1; then
      echo "fuzz $t: ${#seeds[@]} seed inputs pass"
    else
      echo "fuzz $t: FAILED over its seed corpus; see $log"
      tail -n 30 "$log"
      failed=1
    fi
  done
  exit $failed
fi

[ "$mode" = fuzz ] || { echo "unknown mode $mode" >&2; exit 2; }
pids=()
for t in "${targets[@]}"; do
  # The findings of the run before are kept aside, not counted again.
  if [ -d "$work/$t/findings" ] && [ -n "$(ls -A "$work/$t/findings")" ]; then
    rm -rf "$work/$t/findings.before"
    mv "$work/$t/findings" "$work/$t/findings.before"
  fi
  mkdir -p "$work/$t/corpus" "$work/$t/findings"
  # An input that takes a minute counts as a hang.
  "$bin/fuzz_$t" -max_total_time="$seconds" -timeout=60 -print_final_stats=1 \
    -artifact_prefix="$work/$t/findings/" "$work/$t/corpus" "$(seeds_of "$t")" \
    >"$work/$t/log" 2>&1 &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  wait "${pids[$i]}"
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t/log" | tail -n 1)
  findings=$(find "$work/$t/findings" -type f | wc -l)
  echo "fuzz $t: ${runs:-?} executions in ${seconds} s, exit $rc, findings $findings" \
    "(corpus $(find "$work/$t/corpus" -type f | wc -l) inputs)"
  if [ "$rc" -ne 0 ] || [ "$findings" -ne 0 ]; then
    grep -m 1 -A 3 -E "rule broken|ERROR:" "$work/$t/log"
    failed=1
  fi
done
exit $failed
