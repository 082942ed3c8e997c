# Checks of tarnwick.exe, tarnwick-console.exe and tarnwick-flash.exe as programs; sourced by
# scripts/windows/test.sh, which runs Xvfb and provides bin, tmp, wine, title,
# pass and fail.

# A folder of its own holding the window and the files named after it; the
# programs need no DLL of ours beside them.
program_folder() {  # name files...: prints the folder's path
  local folder=$tmp/$1; shift
  mkdir -p "$folder"
  cp "$bin/tarnwick.exe" "$folder/"
  local file
  for file in "$@"; do cp "$bin/$file" "$folder/"; done
  echo "$folder"
}

# Runs the window in a folder until it has searched for devices for a while,
# then ends it. Extra arguments are environment settings.
run_window_briefly() {  # folder [NAME=value...]
  local folder=$1; shift
  env -C "$folder" "$@" timeout 60 "$wine" tarnwick.exe >"$folder/run.log" 2>&1 &
  local runner=$!
  timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" >/dev/null 2>&1 || true
  sleep 2  # the poll enumerates HID devices (and so loads hid.dll) every 100 ms
  kill "$runner" 2>/dev/null || true
  wait "$runner" 2>/dev/null || true
}

echo "== DLL search"
# hid=n,b makes Wine prefer a hid.dll it finds over its own, as Windows takes
# the first it finds: without the System32-only search, the planted one wins.
planted="mscoree,mshtml=;hid=n,b"
control=$(program_folder control load_hid_probe.exe)
cp "$bin/planted_dll.dll" "$control/hid.dll"
(cd "$control" && WINEDLLOVERRIDES=$planted timeout 60 "$wine" load_hid_probe.exe >/dev/null 2>&1) || true
if [ -f "$control/planted-dll-loaded" ]; then
  pass "control: a program with the default DLL search loads a hid.dll planted beside it"
else
  fail "control: the planted hid.dll was not loaded even without the System32-only search"
fi
hardened=$(program_folder hardened)
cp "$bin/planted_dll.dll" "$hardened/hid.dll"
run_window_briefly "$hardened" WINEDLLOVERRIDES=$planted WINEDEBUG=+loaddll
# Wine's loaddll lines show that the search did load a hid.dll: System32's.
system_hid=$(grep -ciF 'Loaded L"C:\\windows\\system32\\hid.dll"' "$hardened/run.log" || true)
if [ ! -f "$hardened/planted-dll-loaded" ] && [ "$system_hid" -gt 0 ]; then
  pass "tarnwick.exe loads hid.dll from System32, not the one planted beside it"
else
  grep -i 'hid.dll' "$hardened/run.log" || true
  fail "tarnwick.exe and a planted hid.dll: planted loaded: $([ -f "$hardened/planted-dll-loaded" ] && echo yes || echo no), System32's loaded: $system_hid"
fi

echo "== folder names in the ANSI code page"
# Wine takes a process's ANSI code page from its locale (en_US: 1252, ru_RU:
# 1251); the locales are made for these checks, so the machine needs none.
locales=$root/build/windows/locales
mkdir -p "$locales"
for locale in en_US ru_RU; do
  [ -d "$locales/$locale.UTF-8" ] || localedef -i "$locale" -f UTF-8 "$locales/$locale.UTF-8" >/dev/null 2>&1 || true
done
for run in "en_US 1252 José" "ru_RU 1251 Жук" "en_US 1252 固件"; do
  read -r locale codepage name <<<"$run"
  folder=$tmp/codepage-$codepage/$name
  mkdir -p "$folder"
  cp "$bin/windows_platform_tests.exe" "$folder/"
  # Wine's first start in a new locale rewrites its settings, which on a busy
  # machine takes minutes: the time limit is for a hang, not for that.
  run_in_codepage() {
    rc=0
    (cd "$folder" && env LOCPATH="$locales" LC_ALL="$locale.UTF-8" TARNWICK_EXPECTED_ACP=$codepage \
       timeout 600 "$wine" windows_platform_tests.exe --gtest_filter='ProgramFolder.*:LibraryPaths.*' \
       --gtest_brief=1 >"$tmp/codepage.log" 2>&1) || rc=$?
  }
  run_in_codepage
  # Once seen in CI: the program ended before its first line of output. That is
  # Wine failing to start it, not the test failing; it gets a second start.
  if [ "$rc" != 0 ] && ! grep -q 'tests\? from' "$tmp/codepage.log"; then
    echo "the test program ended (exit code $rc) before it ran; starting it again"
    run_in_codepage
  fi
  if [ "$rc" = 0 ]; then
    pass "a firmware file in folder $name opens under code page $codepage"
  else
    tail -n 20 "$tmp/codepage.log"
    fail "a firmware file in folder $name opens under code page $codepage (exit code $rc)"
  fi
done

echo "== one updater at a time"
single=$(program_folder single)
env -C "$single" timeout 60 "$wine" tarnwick.exe >/dev/null 2>&1 &
first=$!
if timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" >/dev/null 2>&1; then
  started=$(date +%s)
  rc=0
  (cd "$single" && timeout 20 "$wine" tarnwick.exe >/dev/null 2>&1) || rc=$?
  took=$(($(date +%s) - started))
  if [ "$rc" = 0 ] && kill -0 "$first" 2>/dev/null; then
    pass "a second start ends with exit code 0 after ${took} s while the first runs on"
  else
    fail "a second start: exit code $rc after ${took} s; first still running: $(kill -0 "$first" 2>/dev/null && echo yes || echo no)"
  fi
else
  fail "one updater at a time: the first window did not appear"
fi
kill "$first" 2>/dev/null || true
wait "$first" 2>/dev/null || true

echo "== one program at a time on the devices"
# The lock is computer-wide (Global\): the window holds it while it runs, so
# the others neither restart nor flash a device under it; they name the holder.
locked=$(program_folder locked tarnwick-console.exe tarnwick-flash.exe Lorvo.cyacd)
env -C "$locked" timeout 60 "$wine" tarnwick.exe >/dev/null 2>&1 &
holder=$!
if timeout 30 xdotool search --sync --onlyvisible --name "^$title\$" >/dev/null 2>&1; then
  for program in "tarnwick-flash.exe program Lorvo.cyacd --restart" "tarnwick-console.exe --yes"; do
    rc=0
    (cd "$locked" && timeout 60 "$wine" $program >"$locked/refused.log" 2>&1) || rc=$?
    if [ "$rc" = 3 ] && grep -q "tarnwick.exe is using the devices on this computer" "$locked/refused.log"; then
      pass "${program%% *} is refused while the window runs, and names it (exit code 3)"
    else
      cat "$locked/refused.log"
      fail "${program%% *} while the window runs: exit code $rc"
    fi
  done
else
  fail "one program at a time: the window did not appear"
fi
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true
# tarnwick-flash.exe watch waits for devices to arrive, holding the lock from
# before its "Watching" line.
env -C "$locked" timeout 90 "$wine" tarnwick-flash.exe watch Lorvo.cyacd >"$locked/watch.log" 2>&1 &
holder=$!
watching() { grep -q "^Watching for devices" "$locked/watch.log"; }
for _ in $(seq 600); do watching && break; kill -0 "$holder" 2>/dev/null || break; sleep 0.1; done
rc=0
(cd "$locked" && timeout 60 "$wine" tarnwick-console.exe --yes >"$locked/refused.log" 2>&1) || rc=$?
if watching && [ "$rc" = 3 ] && grep -q "tarnwick-flash.exe is using the devices" "$locked/refused.log"; then
  pass "tarnwick-console.exe is refused while tarnwick-flash.exe watch runs, and names it"
else
  cat "$locked/watch.log" "$locked/refused.log"
  fail "tarnwick-console.exe while tarnwick-flash.exe watch runs: exit code $rc"
fi
kill "$holder" 2>/dev/null || true
wait "$holder" 2>/dev/null || true

echo "== tarnwick-console.exe"
# Against the simulated device, with the demo firmware the build writes beside it.
rc=0
(cd "$bin" && timeout 120 "$wine" tarnwick-console.exe --simulate --yes >"$tmp/console.log" 2>&1) || rc=$?
last=$(tr -d '\r' <"$tmp/console.log" | tail -n1)
if [ "$rc" = 0 ] && [ "$last" = "Device with version 7.7.1 is up to date!" ]; then
  pass "a simulated update ends with exit code 0 and the up-to-date line"
else
  cat "$tmp/console.log"
  fail "a simulated update: exit code $rc, last line \"$last\""
fi
rc=0
(cd "$bin" && timeout 120 "$wine" tarnwick-console.exe --simulate-fault write@5 --yes \
   >"$tmp/console-fault.log" 2>&1) || rc=$?
if [ "$rc" = 5 ] && grep -q "Firmware update failed" "$tmp/console-fault.log"; then
  pass "a simulated update whose link fails while flashing ends with exit code 5"
else
  cat "$tmp/console-fault.log"
  fail "a failing simulated update: exit code $rc, expected 5"
fi
# A failed update's support report, replayed by tarnwick-flash.exe to the same result.
report=$(program_folder report tarnwick-console.exe tarnwick-flash.exe Lorvo.cyacd)
rc=0
(cd "$report" && timeout 120 "$wine" tarnwick-console.exe --simulate-fault status=0x0A@20 --yes \
   --save-report report.jsonl >"$report/console.log" 2>&1) || rc=$?
replayed=0
(cd "$report" && timeout 120 "$wine" tarnwick-flash.exe --json --replay report.jsonl program \
   Lorvo.cyacd >"$report/replay.log" 2>&1) || replayed=$?
if [ "$rc" = 4 ] && [ "$replayed" = 4 ] && head -n1 "$report/report.jsonl" | grep -q '"event":"report"' &&
   tr -d '\r' <"$report/replay.log" | tail -n1 | grep -q '"result_text":"device status 0x0A"'; then
  pass "a failed update's support report replays to the same device status"
else
  cat "$report/console.log" "$report/replay.log"
  fail "support report: console exit code $rc, replay exit code $replayed"
fi
console=$(program_folder console tarnwick-console.exe)
cp "$bin/planted_dll.dll" "$console/hid.dll"
# Without --simulate it looks for a real device until the time runs out.
(cd "$console" && WINEDLLOVERRIDES=$planted WINEDEBUG=+loaddll timeout 8 "$wine" tarnwick-console.exe \
   >"$console/run.log" 2>&1) || true
system_hid=$(grep -ciF 'Loaded L"C:\\windows\\system32\\hid.dll"' "$console/run.log" || true)
if [ ! -f "$console/planted-dll-loaded" ] && [ "$system_hid" -gt 0 ]; then
  pass "tarnwick-console.exe loads hid.dll from System32, not the one planted beside it"
else
  fail "tarnwick-console.exe and a planted hid.dll: planted loaded: $([ -f "$console/planted-dll-loaded" ] && echo yes || echo no), System32's loaded: $system_hid"
fi

echo "== tarnwick-flash.exe"
# The doctor over Wine's devices: none of ours, so exit code 3 and one doctor object.
rc=0
(cd "$bin" && timeout 120 "$wine" tarnwick-flash.exe --json doctor >"$tmp/doctor.json" 2>"$tmp/doctor.err") ||
  rc=$?
tr -d '\r' <"$tmp/doctor.json" >"$tmp/doctor.jsonl"
if [ "$rc" = 3 ] && grep -q '"driver_package".*"event":"doctor"' "$tmp/doctor.jsonl" &&
   /usr/bin/python3 "$root/tests/flash/validate_json.py" "$root/packaging/schema/tarnwick-flash.schema.json" \
     "" "$tmp/doctor.jsonl"; then
  pass "tarnwick-flash.exe --json doctor ends with exit code 3 and an object the schema accepts"
else
  cat "$tmp/doctor.jsonl" "$tmp/doctor.err"
  fail "tarnwick-flash.exe doctor: exit code $rc"
fi
flash=$(program_folder flash tarnwick-flash.exe Lorvo.cyacd)
rc=0
(cd "$flash" && timeout 120 "$wine" tarnwick-flash.exe --json program Lorvo.cyacd \
   --simulate-device device.json --restart >"$flash/program.log" 2>&1) || rc=$?
if [ "$rc" = 0 ] && tr -d '\r' <"$flash/program.log" | tail -n1 | grep -q '"exit_code":0'; then
  pass "tarnwick-flash.exe programs the simulated device from application mode"
else
  cat "$flash/program.log"
  fail "tarnwick-flash.exe program: exit code $rc"
fi
# --all runs each device in a process of its own (CreateProcessW of the program).
echo '{"mode": "bootloader", "version": 770, "flash": []}' >"$flash/boot.json"
rc=0
(cd "$flash" && timeout 120 "$wine" tarnwick-flash.exe program Lorvo.cyacd \
   --simulate-device boot.json --all >"$flash/all.log" 2>&1) || rc=$?
if [ "$rc" = 0 ] && tr -d '\r' <"$flash/all.log" | grep -q "^sim:0  *7c2e:001a  0 success$"; then
  pass "tarnwick-flash.exe --all programs the device in a child process"
else
  cat "$flash/all.log"
  fail "tarnwick-flash.exe --all: exit code $rc"
fi

echo "== names outside ASCII on tarnwick-flash.exe's command line, code page 1252"
# Jösé has a form in code page 1252, 固件 none; Lorvō's best-fit form there is
# Lorvo, a file that is present: it must not be taken for the missing one.
names=$(program_folder names tarnwick-flash.exe Lorvo.cyacd)
cp "$names/Lorvo.cyacd" "$names/Jösé.cyacd"
cp "$names/Lorvo.cyacd" "$names/固件.cyacd"
in_1252() {  # log arguments...: runs tarnwick-flash.exe under code page 1252; sets rc
  local log=$1; shift
  rc=0
  (cd "$names" && env LOCPATH="$locales" LC_ALL=en_US.UTF-8 timeout 120 "$wine" tarnwick-flash.exe \
     "$@" >"$log" 2>&1) || rc=$?
}
for run in "Jösé.cyacd 0" "固件.cyacd 0" "Lorvō.cyacd 2"; do
  read -r name expected <<<"$run"
  in_1252 "$names/info.log" --json info "$name"
  if [ "$rc" = "$expected" ] && grep -qF "\"file\":\"$name\"" "$names/info.log"; then
    pass "tarnwick-flash.exe --json info $name ends with exit code $expected"
  else
    cat "$names/info.log"
    fail "tarnwick-flash.exe --json info $name: exit code $rc, expected $expected"
  fi
  for all in "" --all; do
    echo '{"mode": "bootloader", "version": 770, "flash": []}' >"$names/boot.json"
    in_1252 "$names/program.log" program "$name" --simulate-device boot.json $all
    if [ "$rc" = "$expected" ]; then
      pass "tarnwick-flash.exe program $name${all:+ $all} ends with exit code $expected"
    else
      cat "$names/program.log"
      fail "tarnwick-flash.exe program $name${all:+ $all}: exit code $rc, expected $expected"
    fi
  done
done

cp "$bin/planted_dll.dll" "$flash/hid.dll"
cp "$bin/planted_dll.dll" "$flash/libcybtldr.dll"
(cd "$flash" && WINEDLLOVERRIDES=$planted WINEDEBUG=+loaddll timeout 30 "$wine" tarnwick-flash.exe \
   list >"$flash/list.log" 2>&1) || true
system_hid=$(grep -ciF 'Loaded L"C:\\windows\\system32\\hid.dll"' "$flash/list.log" || true)
if [ ! -f "$flash/planted-dll-loaded" ] && [ "$system_hid" -gt 0 ]; then
  pass "tarnwick-flash.exe loads hid.dll from System32, and neither it nor libcybtldr.dll planted beside it"
else
  fail "tarnwick-flash.exe and a planted hid.dll: planted loaded: $([ -f "$flash/planted-dll-loaded" ] && echo yes || echo no), System32's loaded: $system_hid"
fi
