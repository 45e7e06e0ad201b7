#!/usr/bin/env bash
# Sets up, builds and runs Corvane the way a user does: the program installed in a scratch
# mail directory with its corvane.CFG beside it, started from there.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

corvane_ensure_packages
corvane_build "$CORVANE_ROOT/build" -DCMAKE_BUILD_TYPE=Debug >/dev/null

scratch="$(mktemp -d /tmp/corvane-demo-XXXXXX)"
mkdir -p "$scratch/packet" "$scratch/replies"
cp "$CORVANE_ROOT/build/corvane" "$scratch/corvane"
printf '%s\r\n%s\r\n' "$scratch/packet" "$scratch/replies" >"$scratch/corvane.CFG"
echo "corvane: scratch mail directory $scratch"

# The main job is a BW-QWK run on a sample packet; until that run mode is in, show the
# usage text the program gives without arguments.
cd "$scratch"
set +e
./corvane </dev/null
code=$?
set -e
echo "corvane: exit code $code (1: the usage text)"
[ "$code" = 1 ]
