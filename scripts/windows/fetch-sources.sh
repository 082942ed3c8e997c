#!/usr/bin/env bash
# Unpacks the Debian source packages that the Windows build compiles itself
# (hidapi's Windows backend, googletest, CLI11, libsodium, SQLite) into build/windows-src/. apt runs on a
# private state folder whose deb-src entries mirror this machine's own binary
# sources, so the system's apt configuration is left untouched.
# Usage: scripts/windows/fetch-sources.sh [package...]
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$PWD/build/windows-src
packages=("$@")
[ ${#packages[@]} -eq 0 ] && packages=(hidapi googletest cli11 libsodium sqlite3)

# apt-get source unpacks with dpkg-source.
if ! command -v dpkg-source >/dev/null; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get install -y -qq --no-install-recommends dpkg-dev
fi

apt=$out/apt
rm -rf "$apt"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
: >"$apt/status"

# deb822 stanzas (Types/URIs/Suites/Components/Signed-By) become one-line
# deb-src entries; one-line "deb" entries are copied as "deb-src".
deb822_to_src() {
  awk '
    function flush() {
      if (types ~ /(^| )deb( |$)/ && uris != "") {
        opt = signed != "" ? " [signed-by=" signed "]" : ""
        n = split(uris, u, " "); m = split(suites, s, " ")
        for (i = 1; i <= n; i++) for (j = 1; j <= m; j++)
          print "deb-src" opt " " u[i] " " s[j] " " comps
      }
      types = uris = suites = comps = signed = ""
    }
    /^[ \t]*#/ { next }
    /^[ \t]*$/ { flush(); next }
    {
      key = $1; sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
      if (key == "Types") types = $0
      else if (key == "URIs") uris = $0
      else if (key == "Suites") suites = $0
      else if (key == "Components") comps = $0
      else if (key == "Signed-By") signed = $0
    }
    END { flush() }' "$1"
}

list=$apt/sources.list
: >"$list"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && deb822_to_src "$f" >>"$list"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] && sed -n 's/^[ \t]*deb\([ \t]\)/deb-src\1/p' "$f" >>"$list"
done
if [ ! -s "$list" ]; then
  echo "no Debian source found in /etc/apt: cannot derive deb-src entries" >&2
  exit 1
fi

opts=(-o "Dir::Etc::SourceList=$list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
      -o "Dir::State=$apt" -o "Dir::State::Lists=$apt/lists"
      -o "Dir::State::status=$apt/status" -o "Dir::Cache=$apt/cache"
      -o "Debug::NoLocking=1" -o "APT::Sandbox::User=root")
apt-get "${opts[@]}" -qq update

mkdir -p "$out"
cd "$out"
for p in "${packages[@]}"; do
  rm -rf "${p:?}" "${p}"-[0-9]* "${p}"_*
  apt-get "${opts[@]}" -qq source "$p" >/dev/null
  # A stable name for the build, whatever version Debian serves.
  dir=$(find . -maxdepth 1 -type d -name "${p}-[0-9]*" | head -n1)
  mv "$dir" "$p"
  rm -f "${p}"_*
done
rm -rf "$apt"
echo "sources in $out: ${packages[*]}"
