#!/usr/bin/env bash
# Sets up, builds and runs Corvane the way a user does: the program installed in a scratch
# mail directory with its corvane.CFG beside it, started from there. The scratch directory
# goes away at the end unless --keep is given (or CORVANE_DEMO_KEEP=1).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

keep="${CORVANE_DEMO_KEEP:-0}"
for argument in "$@"; do
  case "$argument" in
    --keep) keep=1 ;;
    *) echo "usage: $0 [--keep]" >&2; exit 2 ;;
  esac
done

say() { echo "corvane demo: $*"; }

corvane_ensure_packages
# Its own build folder, so the demo and scripts/test.sh never rebuild each other's tree.
build="$CORVANE_ROOT/build-demo"
say "building the program in $build (optimised; the first build takes a minute or two)"
mkdir -p "$build"
if ! corvane_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TESTS=OFF \
    >"$build/demo-build.log" 2>&1; then
  cat "$build/demo-build.log" >&2
  say "the build failed (log above, also in $build/demo-build.log)"
  exit 1
fi
say "built $build/corvane"

scratch="$(mktemp -d /tmp/corvane-demo-XXXXXX)"
if [ "$keep" = 1 ]; then
  trap 'say "the scratch mail directory stays: $scratch"' EXIT
else
  trap 'rm -rf "$scratch"' EXIT
fi
mkdir -p "$scratch/packet" "$scratch/replies"
cp "$build/corvane" "$scratch/corvane"
printf '%s\r\n%s\r\n' "$scratch/packet" "$scratch/replies" >"$scratch/corvane.CFG"
say "scratch mail directory $scratch: corvane, corvane.CFG, packet/, replies/"

# The main job: a BW-QWK run on a sample Blue Wave packet made by the project's own
# generator. On a terminal the framed screen lists each message and goes away at the end;
# the summary line and the listing below stay.
"$build/corvane_packetgen" --kind bw --seed 1 --messages 60 --conferences 5 \
  --dir "$scratch/packet" --bbs-id SAMPLE >/dev/null
say "sample Blue Wave packet SAMPLE (60 messages, 5 conferences) in $scratch/packet"
say "running: cd $scratch && ./corvane SAMPLE BW-QWK"
cd "$scratch"
set +e
./corvane SAMPLE BW-QWK </dev/null
code=$?
set -e
say "exit code $code"
say "the QWK packet in $scratch/packet:"
ls -l "$scratch/packet"
say "CONTROL.DAT begins:"
head -n 12 "$scratch/packet/CONTROL.DAT" | tr -d '\r'
[ "$code" = 0 ]
