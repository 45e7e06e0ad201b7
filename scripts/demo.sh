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

# The main job: a BW-QWK run on a sample Blue Wave packet made by the project's own
# generator. The listing shows each message; the QWK files stay for a look.
"$CORVANE_ROOT/build/corvane_packetgen" --kind bw --seed 1 --messages 60 --conferences 5 \
  --dir "$scratch/packet" --bbs-id SAMPLE >/dev/null
cd "$scratch"
set +e
./corvane SAMPLE BW-QWK </dev/null
code=$?
set -e
echo "corvane: exit code $code"
echo "corvane: the QWK packet in $scratch/packet:"
ls -l "$scratch/packet"
[ "$code" = 0 ]
