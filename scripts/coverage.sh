#!/usr/bin/env bash
# Line coverage of the library by the fuzz corpus: builds the replay
# programs with clang's source-based coverage, replays the committed
# corpus and past findings of every target, and prints a table per folder
# of src/ (llvm-profdata, llvm-cov).
#   bash scripts/coverage.sh [--uncovered]   (--uncovered: list the lines no input reaches)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh coverage
find_tool() { # the unversioned name, else the newest versioned one
  command -v "$1" 2>/dev/null || ls /usr/bin/"$1"-[0-9]* 2>/dev/null | sort -V | tail -n 1
}
profdata=$(find_tool llvm-profdata)
cov=$(find_tool llvm-cov)
build_dir=${BUILD_DIR:-build/coverage}
flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DZEMBRI_BUILD_TOOLS=OFF \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
jobs=$(nproc); if [ "$jobs" -gt 8 ]; then jobs=8; fi
cmake --build "$build_dir" -j "$jobs" --target processor_fuzz_replay font_fuzz_replay statemachine_fuzz_replay outline_fuzz_replay >/dev/null
rm -rf "$build_dir/profiles"
mkdir -p "$build_dir/profiles"
objects=()
for target in processor font statemachine outline; do
  LLVM_PROFILE_FILE="$build_dir/profiles/$target.profraw" "$build_dir/fuzz/${target}_fuzz_replay" \
    "fuzz/corpus/$target" "fuzz/regressions/$target" >/dev/null
  objects+=(-object "$build_dir/fuzz/${target}_fuzz_replay")
done
"$profdata" merge -sparse "$build_dir"/profiles/*.profraw -o "$build_dir/profiles/merged.profdata"
ignore='(fuzz|tests|usr)/'
"$cov" export -summary-only -instr-profile="$build_dir/profiles/merged.profdata" "${objects[@]:1}" \
  -ignore-filename-regex="$ignore" >"$build_dir/summary.json"
python3 - "$build_dir/summary.json" "$PWD/src/" <<'PY'
import collections, json, sys
summary, root = json.load(open(sys.argv[1])), sys.argv[2]
folders = collections.OrderedDict()
for f in summary["data"][0]["files"]:
    name = f["filename"]
    if not name.startswith(root):
        continue
    folder = name[len(root):].split("/")[0]
    lines = f["summary"]["lines"]
    total = folders.setdefault(folder, [0, 0])
    total[0] += lines["covered"]
    total[1] += lines["count"]
print("%-10s %8s %8s %8s" % ("folder", "lines", "covered", "percent"))
all_covered = all_count = 0
for folder in sorted(folders):
    covered, count = folders[folder]
    all_covered += covered
    all_count += count
    print("%-10s %8d %8d %7.1f%%" % ("src/" + folder, count, covered, 100.0 * covered / max(count, 1)))
print("%-10s %8d %8d %7.1f%%" % ("all", all_count, all_covered, 100.0 * all_covered / max(all_count, 1)))
PY
if [ "${1:-}" = "--uncovered" ]; then
  "$cov" show -instr-profile="$build_dir/profiles/merged.profdata" "${objects[@]:1}" \
    -ignore-filename-regex="$ignore" -show-line-counts -use-color=false | grep -E '^ +[0-9]+\| +0\||^/' || true
fi
