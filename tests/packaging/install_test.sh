#!/usr/bin/env bash
# Usage: install_test.sh CMAKE BUILD_DIR CC PKG_CONFIG LIBDIR CLIENT_SOURCE "FILE;..." "PROGRAM;..." [CFLAGS]
# Installs BUILD_DIR into a scratch prefix, checks the files (relative to the
# prefix), that each installed program finds libcybtldr inside the prefix, and
# that CLIENT_SOURCE builds against the installed library through pkg-config.
set -euo pipefail
cmake=$1 build=$2 cc=$3 pkgconfig=$4 libdir=$5 client=$6
IFS=';' read -r -a files <<<"$7"
IFS=';' read -r -a programs <<<"${8:-}"
read -r -a extra <<<"${9:-}"

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; fail "cmake --install"; }
rm -f "$prefix.log"

for f in "${files[@]}"; do
  [ -e "$prefix/$f" ] || fail "not installed: $f"
done

for p in "${programs[@]}"; do
  [ -n "$p" ] || continue
  [ -x "$prefix/$p" ] || fail "not executable: $p"
  # The build tree must not be what satisfies the program.
  line=$(LD_LIBRARY_PATH= ldd "$prefix/$p" | grep 'libcybtldr' || true)
  case "$line" in
    *"$prefix/"*) ;;
    *) fail "$p does not load libcybtldr from the prefix: ${line:-no libcybtldr}" ;;
  esac
done

export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
export PKG_CONFIG_LIBDIR="$PKG_CONFIG_PATH"
[ "$("$pkgconfig" --variable=prefix cybtldr)" = "$prefix" ] || fail "cybtldr.pc names another prefix"
read -r -a flags <<<"$("$pkgconfig" --cflags --libs cybtldr)"
"$cc" -std=c11 -Wall -Wextra -Werror "${extra[@]}" -o "$prefix/client" "$client" "${flags[@]}" || fail "client does not build"
LD_LIBRARY_PATH="$prefix/$libdir" "$prefix/client" || fail "client run"
echo "installed ${#files[@]} files into a scratch prefix; the client builds and runs"
