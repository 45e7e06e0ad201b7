#!/usr/bin/env bash
# CI's bounded fuzzing run, before the test suite: every fuzz target for 45 seconds, all at
# once, so the build and the run stay well under five minutes.
set -uo pipefail
exec bash "$(dirname "${BASH_SOURCE[0]}")/fuzz.sh" 45
