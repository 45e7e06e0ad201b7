#!/usr/bin/env bash
# The install rules and the Debian package, checked on what they put on disk.
#   packaging_test.sh install BUILD VERSION   cmake --install --strip into a scratch prefix,
#                                             then the uninstall target
#   packaging_test.sh deb BUILD VERSION       cpack -G DEB, dpkg into a scratch root and out
#                                             again, lintian
# Exits 77 (skipped) when a tool it needs is missing.
set -uo pipefail
mode="$1" build="$2" version="$3"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
need() { command -v "$1" >/dev/null || { echo "skipped: $1 is not installed"; exit 77; }; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The installed files below PREFIX: both programs stripped and running, both man pages,
# the bash completion completing the modes.
check_tree() {
  local prefix="$1" file
  for file in bin/corvane bin/corvane-packetgen share/man/man1/corvane.1.gz \
      share/man/man1/corvane-packetgen.1.gz share/bash-completion/completions/corvane; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
  done
  for file in corvane corvane-packetgen; do
    [ -x "$prefix/bin/$file" ] || continue
    if readelf -S --wide "$prefix/bin/$file" | grep -qE '\.(symtab|debug_info) '; then
      fail "bin/$file is not stripped"
    fi
  done
  "$prefix/bin/corvane" --version | grep -qx "corvane $version" || fail "corvane --version"
  "$prefix/bin/corvane-packetgen" --help | grep -q -- '--kind' || fail "corvane-packetgen --help"
  for file in corvane corvane-packetgen; do
    gzip -dc "$prefix/share/man/man1/$file.1.gz" 2>/dev/null | head -1 | grep -q '^\.TH ' ||
      fail "$file.1.gz is not a compressed man page"
  done
  local modes
  modes="$(bash -c 'source "$1"; COMP_WORDS=(corvane BLUEWAVE bw-); COMP_CWORD=2; _corvane
                    echo "${COMPREPLY[*]}"' _ "$prefix/share/bash-completion/completions/corvane")"
  [ "$modes" = "BW-QWK BW-REP" ] || fail "the completion gives '$modes' for bw-"
}

case "$mode" in
  install)
    need readelf
    prefix="$scratch/prefix"
    cmake --install "$build" --prefix "$prefix" --strip >/dev/null || fail "cmake --install"
    check_tree "$prefix"
    cmake --build "$build" --target uninstall >/dev/null || fail "the uninstall target"
    left="$(find "$prefix" -type f)"
    [ -z "$left" ] || fail "uninstall left: $left"
    ;;
  deb)
    need cpack
    need dpkg-deb
    need readelf
    (cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
      { cat "$scratch/cpack.log"; fail "cpack -G DEB"; exit 1; }
    deb="$(echo "$scratch"/out/corvane_*.deb)"
    [ -f "$deb" ] || { fail "no corvane_*.deb"; exit 1; }
    [ "$(dpkg-deb --field "$deb" Package)" = corvane ] || fail "Package field"
    [ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "Version field"
    depends="$(dpkg-deb --field "$deb" Depends)"
    echo "Depends: $depends"
    for library in libarchive13 libncursesw6; do
      [[ ", $depends" == *", $library "* ]] || fail "Depends lacks $library"
    done
    # Every dependency names a package this Debian has installed (the build linked it).
    for package in $(echo "$depends" | sed -E 's/ *\([^)]*\)//g; s/,/ /g'); do
      dpkg-query -W "$package" >/dev/null 2>&1 || fail "dependency $package is not installed here"
    done
    if [ "$(id -u)" = 0 ]; then
      # A root of its own: an empty package database, the libraries are not in it.
      root="$scratch/root"
      mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
      touch "$root/var/lib/dpkg/status"
      dpkg --root="$root" --force-depends -i "$deb" >"$scratch/dpkg.log" 2>&1 ||
        { cat "$scratch/dpkg.log"; fail "dpkg -i"; }
      check_tree "$root/usr"
      [ -f "$root/usr/share/doc/corvane/copyright" ] || fail "no copyright file"
      dpkg --root="$root" -r corvane >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -r"; }
      left="$(find "$root" -path "$root/var" -prune -o -type f -print)"
      [ -z "$left" ] || fail "dpkg -r left: $left"
    else
      dpkg-deb -x "$deb" "$scratch/root" && check_tree "$scratch/root/usr"
    fi
    if command -v lintian >/dev/null; then
      lintian --fail-on error "$deb" >"$scratch/lintian.log" 2>&1 || fail "lintian reports errors"
      grep -v 'running with root privileges' "$scratch/lintian.log"
    else
      echo "lintian is not installed: not run"
    fi
    ;;
  *) echo "usage: $0 install|deb BUILD VERSION" >&2; exit 2 ;;
esac
[ "$failures" = 0 ] && echo "passed" || exit 1
