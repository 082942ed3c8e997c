#!/usr/bin/env bash
# Builds the .deb packages from a clean clone of the committed HEAD (with the
# package's tests), runs lintian on them, installs them on this machine as a user would, uses them
# (--version, a C program linked through pkg-config and through
# find_package(cybtldr)), then purges them and checks that nothing is left.
# Needs root (apt-get install); leaves the machine's packages as it found them.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
packages=(tarnwick libcybtldr0 libcybtldr-dev)
fail() { echo "FAIL: $*" >&2; exit 1; }
installed() {
  dpkg-query -W -f='${Package} ${Status}\n' 2>/dev/null | awk '/ installed$/ {print $1}' | sort
}

known() {  # prints the package's dpkg status unless dpkg has no trace of it
  local status
  status=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null || true)
  case $status in ""|*not-installed) ;; *) echo "$status" ;; esac
}
for p in "${packages[@]}"; do
  [ -z "$(known "$p")" ] ||
    fail "$p is on this machine ($(known "$p")): this stage installs and purges it"
done

version=$(sed -n 's/^project(Tarnwick VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
changelog=$(dpkg-parsechangelog -l debian/changelog -S Version)
[ -n "$version" ] && [ "$changelog" = "$version" ] ||
  fail "debian/changelog has $changelog, CMakeLists.txt project() has ${version:-none}"

tmp=$(mktemp -d)
before=$tmp/packages-before
installed >"$before"
cleanup() {
  local added
  added=$(comm -13 "$before" <(installed) | tr '\n' ' ')
  if [ -n "$added" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq $added >/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

echo "== dpkg-buildpackage in a clone of $(git rev-parse --short HEAD)"
git clone -q "$root" "$tmp/tarnwick"
(
  cd "$tmp/tarnwick"
  # ccache, when there, from one clone folder to the next.
  if command -v ccache >/dev/null; then
    export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR=$tmp CCACHE_NOHASHDIR=1
    # The clone's path, which changes each run, would be in every command line.
    export DEB_CFLAGS_STRIP="-ffile-prefix-map=$tmp/tarnwick=."
    export DEB_CXXFLAGS_STRIP=$DEB_CFLAGS_STRIP
  fi
  # A symbols file that differs from the library's exports fails the build;
  # the tests run inside it, as a distribution's build runs them.
  DPKG_GENSYMBOLS_CHECK_LEVEL=4 DEB_BUILD_OPTIONS="parallel=$(nproc)" \
    dpkg-buildpackage -b -us -uc >"$tmp/build.log" 2>&1 || { tail -n 60 "$tmp/build.log"; exit 1; }
) || fail "dpkg-buildpackage"
grep -q '^100% tests passed' "$tmp/build.log" || fail "the package build ran no tests"
left=$(git -C "$tmp/tarnwick" status --porcelain)
[ -z "$left" ] || fail "dpkg-buildpackage leaves files that git shows: $left"
! grep -q '\*\*\*Skipped' "$tmp/build.log" ||
  fail "the package build skipped tests: $(grep '\*\*\*Skipped' "$tmp/build.log" | sed 's/.*Test *#[0-9]*: \([^ ]*\).*/\1/' | tr '\n' ' ')"
changes=$(ls "$tmp"/tarnwick_*.changes)
debs=()
for p in "${packages[@]}"; do debs+=("$(ls "$tmp/${p}_${version}_"*.deb)"); done

echo "== lintian"
lintian --fail-on error,warning --info "$changes" || fail "lintian reports errors or warnings"

echo "== apt-get install"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${debs[@]}" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log"; fail "apt-get install"; }
arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for f in /usr/bin/tarnwick-console /usr/bin/tarnwick-updater /usr/bin/tarnwick-flash \
         /lib/udev/rules.d/70-tarnwick.rules /usr/share/tarnwick/firmware \
         /usr/share/applications/tarnwick-updater.desktop \
         /usr/share/icons/hicolor/scalable/apps/tarnwick.svg \
         /usr/share/metainfo/com.ostrel.tarnwick.metainfo.xml \
         /usr/share/man/man1/tarnwick-console.1.gz /usr/share/man/man1/tarnwick-updater.1.gz \
         /usr/share/man/man1/tarnwick-flash.1.gz \
         /usr/share/bash-completion/completions/tarnwick-flash \
         /usr/share/bash-completion/completions/tarnwick-console \
         /usr/share/zsh/vendor-completions/_tarnwick-flash \
         /usr/share/zsh/vendor-completions/_tarnwick-console \
         /usr/share/fish/vendor_completions.d/tarnwick-flash.fish \
         /usr/share/fish/vendor_completions.d/tarnwick-console.fish \
         /usr/lib/"$arch"/libcybtldr.so.0 /usr/lib/"$arch"/libcybtldr.so \
         /usr/include/tarnwick/cybtldr.h /usr/lib/"$arch"/pkgconfig/cybtldr.pc \
         /usr/lib/"$arch"/cmake/cybtldr/cybtldr-config.cmake; do
  [ -e "$f" ] || fail "not installed: $f"
done
appstreamcli validate --no-net /usr/share/metainfo/com.ostrel.tarnwick.metainfo.xml >/dev/null ||
  fail "appstreamcli validate"
for program in tarnwick-console tarnwick-updater tarnwick-flash; do
  out=$("$program" --version) || fail "$program --version"
  [ "$out" = "$program $version" ] || fail "$program --version prints '$out'"
done
echo "tarnwick-console --version: $(tarnwick-console --version)"

echo "== the firmware folder"
# The package ships no firmware: the console names the folder it goes into,
# and updates once the file is there.
code=0
tarnwick-console --simulate --yes >"$tmp/console.out" 2>"$tmp/console.err" </dev/null || code=$?
[ "$code" -eq 2 ] && grep -q "Put the vendor's Lorvo.cyacd into /usr/share/tarnwick/firmware/" "$tmp/console.err" ||
  { cat "$tmp/console.err"; fail "with no firmware, the console does not name /usr/share/tarnwick/firmware/ (exit $code)"; }
"$tmp/tarnwick/obj-$arch/tools/cyacd-gen" --demo Lorvo -o /usr/share/tarnwick/firmware/Lorvo.cyacd ||
  fail "cyacd-gen"
tarnwick-console --simulate --yes >"$tmp/console.out" 2>"$tmp/console.err" </dev/null ||
  { cat "$tmp/console.out" "$tmp/console.err"; rm -f /usr/share/tarnwick/firmware/Lorvo.cyacd; fail "the console does not update with the firmware in /usr/share/tarnwick/firmware/"; }
rm /usr/share/tarnwick/firmware/Lorvo.cyacd

echo "== a C program against the installed library"
client=$root/tests/packaging/pkg_config_client.c
read -r -a flags <<<"$(pkg-config --cflags --libs cybtldr)"
cc -std=c11 -Wall -Wextra -Werror -o "$tmp/pc-client" "$client" "${flags[@]}" ||
  fail "client does not build through pkg-config"
"$tmp/pc-client" || fail "client built through pkg-config"
mkdir "$tmp/cmake-client"
cp "$client" "$tmp/cmake-client/client.c"
cat >"$tmp/cmake-client/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.16)
project(client C)
find_package(cybtldr $version REQUIRED)
add_executable(client client.c)
target_link_libraries(client PRIVATE cybtldr::cybtldr)
CMAKE
cmake -S "$tmp/cmake-client" -B "$tmp/cmake-client/build" >"$tmp/cmake.log" 2>&1 &&
  cmake --build "$tmp/cmake-client/build" >>"$tmp/cmake.log" 2>&1 ||
  { cat "$tmp/cmake.log"; fail "client does not build through find_package(cybtldr)"; }
"$tmp/cmake-client/build/client" || fail "client built through find_package(cybtldr)"

echo "== apt-get purge"
files=$(dpkg -L "${packages[@]}" | sort -u)
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "${packages[@]}" >/dev/null ||
  fail "apt-get purge"
left=""
while read -r f; do
  [ -d "$f" ] && continue
  [ -e "$f" ] || [ -L "$f" ] && left="$left $f"
done <<<"$files"
[ -z "$left" ] || fail "left after purge:$left"
for p in "${packages[@]}"; do
  [ -z "$(known "$p")" ] || fail "$p left in dpkg's database: $(known "$p")"
done
echo "deb: built, lintian-clean, installed, used and purged ${#debs[@]} packages"
