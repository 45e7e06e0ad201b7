# Shared by demo.sh, test.sh and .ci/run: install what the build needs, configure and build.
# Source it; it defines functions only.

CORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian 12 packages the build and the tests need.
# python3 and time (GNU time's /usr/bin/time) serve the benchmark, tools/bench.py; lintian
# the check of the Debian package.
CORVANE_PACKAGES=(build-essential cmake ninja-build pkg-config libncurses-dev libgtest-dev
                  libgmock-dev libbenchmark-dev libarchive-dev zlib1g-dev libminizip-dev tmux
                  multimail zip unzip lhasa valgrind tzdata python3 time lintian faketime)

corvane_missing_packages() {
  local package
  for package in "${CORVANE_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' ||
      echo "$package"
  done
}

# Installs missing packages when run as root; asks for them otherwise. The package lists
# are refreshed only when they are missing or the install cannot find a package.
corvane_ensure_packages() {
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "corvane: not a Debian system; make sure these are installed: ${CORVANE_PACKAGES[*]}"
    return 0
  fi
  local missing
  missing="$(corvane_missing_packages | tr '\n' ' ')"
  [ -z "${missing// /}" ] && return 0
  if [ "$(id -u)" != 0 ]; then
    echo "corvane: missing packages: $missing" >&2
    echo "corvane: install them (apt-get install $missing) or run this as root" >&2
    return 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  echo "corvane: installing $missing"
  # shellcheck disable=SC2086  # one word per package
  if ! compgen -G '/var/lib/apt/lists/*_Packages' >/dev/null ||
     ! apt-get install -y -q --no-install-recommends $missing; then
    apt-get update -q && apt-get install -y -q --no-install-recommends $missing
  fi
}

# corvane_build DIR [cmake options...]: configures (once) and builds with every core
# (CORVANE_JOBS sets another number of jobs).
corvane_build() {
  local dir="$1"
  shift
  cmake -S "$CORVANE_ROOT" -B "$dir" -G Ninja "$@" &&
    ninja -C "$dir" -j"${CORVANE_JOBS:-$(nproc)}"
}
