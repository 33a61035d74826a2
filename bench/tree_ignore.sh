#!/usr/bin/env bash
# The cost of the .gitignore files to a tree's walk: 2,000 files in 200
# folders (10 folders of 20 folders, 10 files each), once with a .gitignore
# of five patterns in every folder (211 files), once with one in the top
# folder only (as most projects have it), and once without any. The
# patterns match none of the files, so both trees give the same files and
# every file is judged against every pattern on its way: the dearest case.
#
#   bench/tree_ignore.sh VASK_BINARY [ROUNDS]      # default 11 rounds
#   bench/tree_ignore.sh --make-only DIR           # only the trees, in DIR/with, DIR/top and DIR/without
#
# Two runs each round, with and without, one after the other (by runx, which
# times the whole process): "walk" looks 50 times for a file type no file
# has, so it is the walk alone (every folder listed, every .gitignore read,
# every folder judged); "run" inserts a line at the end of every .txt file, so
# every file is also judged, checked and edited (the files grow by a line a
# round). Prints the median wall seconds of each and their ratio.
set -euo pipefail

make_tree() {  # DIR WITH_IGNORE(0 none|1 every folder|2 the top one only)
  local dir=$1 with=$2 top=$2 a b f
  rules=$'*.o\nbuild/\n/cache/\n!keep.o\n**/tmp/**\n'
  mkdir -p "$dir"
  ((top)) && printf '%s' "$rules" >"$dir/.gitignore"
  ((with == 2)) && with=0
  for a in $(seq -w 0 9); do
    mkdir -p "$dir/d$a"
    ((with)) && printf '%s' "$rules" >"$dir/d$a/.gitignore"
    for b in $(seq -w 0 19); do
      mkdir -p "$dir/d$a/e$b"
      ((with)) && printf '%s' "$rules" >"$dir/d$a/e$b/.gitignore"
      for f in $(seq 0 9); do printf 'line one\nline two\n' >"$dir/d$a/e$b/page$f.txt"; done
    done
  done
}

if [[ ${1:-} == --make-only ]]; then
  [[ $# -eq 2 ]] || { echo "usage: $0 --make-only DIR" >&2; exit 2; }
  make_tree "$2/with" 1
  make_tree "$2/top" 2
  make_tree "$2/without" 0
  exit 0
fi
[[ $# -eq 1 || $# -eq 2 ]] || { echo "usage: $0 VASK_BINARY [ROUNDS]" >&2; exit 2; }
VASK=$(realpath "$1" 2>/dev/null) && [[ -x $VASK ]] || { echo "not an executable: $1" >&2; exit 2; }
ROUNDS=${2:-11}
HERE=$(cd "$(dirname "$0")" && pwd)

TMP=$(mktemp -d /tmp/vask-bench-ignore.XXXXXX)
trap 'rm -rf "$TMP"' EXIT
export XDG_STATE_HOME=$TMP/state  # the runs' records, never in the user's own state folder
cc -O2 -o "$TMP/runx" "$HERE/runx.c"
make_tree "$TMP/with" 1
make_tree "$TMP/top" 2
make_tree "$TMP/without" 0
# 50 searches in one process, so that the walk outweighs the start of the process.
{ printf '1\nnone\n\n2\n**/\n\n3\n2\n4\n1\nT\n\n' && for _ in $(seq 50); do printf '5\ny\n'; done && printf '~'; } >"$TMP/walk.in"
printf '1\ntxt\n\n2\n**/\n\n3\n2\n4\n1\nT\n\n5\ny\n~' >"$TMP/run.in"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for kind in walk run; do
  : >"$TMP/$kind.with" && : >"$TMP/$kind.top" && : >"$TMP/$kind.without"
  for ((round = 0; round < ROUNDS; round++)); do
    for tree in with top without; do
      read -r wall _ status < <(cd "$TMP/$tree" && "$TMP/runx" 600 "$TMP/$kind.in" "$VASK")
      [[ $status == 0 ]] || { echo "vask failed ($status) on $kind, $tree" >&2; exit 1; }
      echo "$wall" >>"$TMP/$kind.$tree"
    done
  done
  with=$(median <"$TMP/$kind.with") top=$(median <"$TMP/$kind.top") without=$(median <"$TMP/$kind.without")
  ratio() { awk -v a="$1" -v b="$without" 'BEGIN { printf "%.2f", a / b }'; }
  echo "$kind: with a .gitignore in every folder $with s ($(ratio "$with")), in the top one $top s ($(ratio "$top")), without $without s"
done
