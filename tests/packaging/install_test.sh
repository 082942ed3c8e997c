#!/usr/bin/env bash
# Usage: install_test.sh CMAKE BUILD_DIR CC PKG_CONFIG LIBDIR CLIENT_SOURCE
#                        "FILE;..." "PROGRAM;..." CFLAGS VERSION [run-path|search-path]
# Installs BUILD_DIR into a scratch prefix, checks the files (relative to the
# prefix), that each installed program finds libcybtldr inside the prefix and
# prints VERSION, and that CLIENT_SOURCE builds against the installed library
# through pkg-config and through find_package(cybtldr).
# search-path: the programs carry no run path (a distribution's build, whose
# library lies in the system's search path), so the prefix's library folder
# stands for that path here.
set -euo pipefail
cmake=$1 build=$2 cc=$3 pkgconfig=$4 libdir=$5 client=$6
IFS=';' read -r -a files <<<"$7"
IFS=';' read -r -a programs <<<"${8:-}"
read -r -a extra <<<"${9:-}"
version=${10}
lookup=${11:-run-path}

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
  search=""
  [ "$lookup" = search-path ] && search=$prefix/$libdir
  line=$(LD_LIBRARY_PATH=$search ldd "$prefix/$p" | grep 'libcybtldr' || true)
  case "$line" in
    *"$prefix/"*) ;;
    *) fail "$p does not load libcybtldr from the prefix: ${line:-no libcybtldr}" ;;
  esac
  name=$(basename "$p")
  out=$(LD_LIBRARY_PATH=$search "$prefix/$p" --version) || fail "$p --version"
  [ "$out" = "$name $version" ] || fail "$p --version prints '$out', not '$name $version'"
done

export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
export PKG_CONFIG_LIBDIR="$PKG_CONFIG_PATH"
[ "$("$pkgconfig" --variable=prefix cybtldr)" = "$prefix" ] || fail "cybtldr.pc names another prefix"
read -r -a flags <<<"$("$pkgconfig" --cflags --libs cybtldr)"
"$cc" -std=c11 -Wall -Wextra -Werror "${extra[@]}" -o "$prefix/client" "$client" "${flags[@]}" || fail "client does not build"
LD_LIBRARY_PATH="$prefix/$libdir" "$prefix/client" || fail "client run"

client_dir=$prefix/cmake-client
mkdir "$client_dir"
cp "$client" "$client_dir/client.c"
cat >"$client_dir/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.16)
project(client C)
find_package(cybtldr $version EXACT REQUIRED)
add_executable(client client.c)
target_link_libraries(client PRIVATE cybtldr::cybtldr)
target_compile_options(client PRIVATE -Wall -Wextra -Werror ${extra[*]})
target_link_options(client PRIVATE ${extra[*]})
EOF
{ "$cmake" -S "$client_dir" -B "$client_dir/build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_COMPILER="$cc" && "$cmake" --build "$client_dir/build"; } >"$client_dir.log" 2>&1 ||
  { cat "$client_dir.log"; fail "client does not build through find_package(cybtldr)"; }
LD_LIBRARY_PATH="$prefix/$libdir" "$client_dir/build/client" || fail "client run (CMake)"
echo "installed ${#files[@]} files into a scratch prefix; the client builds and runs, both ways"
