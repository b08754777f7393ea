#!/usr/bin/env bash
# Runs the Windows build under Wine, in a throw-away 32-bit prefix:
#   1. the GoogleTest suite (mvra_tests.exe), sharded over JOBS processes,
#      with the Japanese code page (932) as the system's ANSI code page;
#   2. the C interface test twice, linked through the import library and
#      finding all 24 functions with LoadLibraryA and GetProcAddress;
#   3. one flow of the application (simulate-card, import, report) under
#      Wine and on Linux, on copies of one card, with settings, data folder
#      and masters named in code page 932: record files, companions and the
#      card image afterwards must be byte-identical but for the import-time
#      fields, the outputs identical but for line ends and the home prefix;
#   4. mvra.exe serve under Wine, on the loopback, with the HTTP tests
#      (tests/web/http_test.py) run against it from Linux.
# Usage: wine-test.sh MINGW_BUILD_DIR LINUX_BUILD_DIR
# Environment: JOBS (parallel test processes, default 4), MVRA_WINE_ONLY=flow
# or serve (run the flows, or the server, alone), MVRA_WINE_KEEP=1 (keep the
# scratch folder).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

win_build=$(cd "${1:?usage: wine-test.sh MINGW_BUILD_DIR LINUX_BUILD_DIR}" && pwd)
lin_build=$(cd "${2:?usage: wine-test.sh MINGW_BUILD_DIR LINUX_BUILD_DIR}" && pwd)
jobs=${JOBS:-4}
bin="$win_build/bin"

fail() { echo "wine-test: $*" >&2; exit 1; }
section() { echo "--- $*"; }

# The locale that gives Wine code page 932.
if ! grep -qix 'ja_JP.utf8' <<<"$(locale -a 2>/dev/null)"; then
  localedef -i ja_JP -f UTF-8 ja_JP.UTF-8 || fail "cannot make the ja_JP.UTF-8 locale (run as root)"
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/mvra-wine.XXXXXX")
export WINEPREFIX="$scratch/prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  if [[ -n "${MVRA_WINE_KEEP:-}" ]]; then
    echo "wine-test: scratch folder kept: $scratch"
  else
    rm -rf "$scratch"
  fi
}
trap cleanup EXIT

start=$SECONDS
section "Wine prefix $WINEPREFIX"
# One server for the prefix and every process below, started first, so
# that no process waits for a new one.
mkdir -p "$WINEPREFIX"
wineserver -p
wineboot -i >"$scratch/wineboot.log" 2>&1 || { cat "$scratch/wineboot.log" >&2; fail "wineboot failed"; }
echo "prefix ready in $((SECONDS - start)) s"

if [[ -z "${MVRA_WINE_ONLY:-}" ]]; then
# 1. The test suite, one shard per process.
section "GoogleTest suite under Wine (code page 932), $jobs processes"
t=$SECONDS
pids=()
for ((i = 0; i < jobs; ++i)); do
  (cd "$bin" && LANG=ja_JP.UTF-8 GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$i \
     wine ./mvra_tests.exe >"$scratch/shard$i.log" 2>&1) &
  pids+=($!)
done
suite_failed=0
for ((i = 0; i < jobs; ++i)); do
  if ! wait "${pids[$i]}"; then
    suite_failed=1
    echo "shard $i failed:"
    tr -d '\r' <"$scratch/shard$i.log"
  fi
done
passed=0 skipped=0 ran=0
for ((i = 0; i < jobs; ++i)); do
  log=$(tr -d '\r' <"$scratch/shard$i.log")
  n=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from.*ran.*/\1/p' <<<"$log")
  p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' <<<"$log")
  s=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\{0,1\},.*/\1/p' <<<"$log")
  ran=$((ran + ${n:-0})) passed=$((passed + ${p:-0})) skipped=$((skipped + ${s:-0}))
done
# Each skipped test with its reason, the line before its result.
cat "$scratch"/shard*.log | tr -d '\r' |
  awk '/^\[  SKIPPED \] .* \([0-9]+ ms\)$/ { print "skipped: " $4 ": " previous } { previous = $0 }'
echo "suite: $ran tests ran under Wine, $passed passed, $skipped skipped in $((SECONDS - t)) s"
((suite_failed == 0)) || fail "the test suite failed under Wine"
((ran > 0)) || fail "the test suite ran no test under Wine"

# 2. The C interface, both ways an application reaches the DLL.
section "C interface test under Wine: import library, then LoadLibraryA and GetProcAddress"
imports() { objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'; }
grep -qx 'mvra.dll' <<<"$(imports "$bin/mvra_c_test.exe")" ||
  fail "mvra_c_test.exe does not import mvra.dll"
if grep -qx 'mvra.dll' <<<"$(imports "$bin/mvra_c_test_loaded.exe")"; then
  fail "mvra_c_test_loaded.exe imports mvra.dll instead of loading it"
fi
# The loader finds exactly the names of the header.
header_names=$(grep -oE 'MVRA_CALL[[:space:]]+MVRA_[A-Za-z0-9_]+' include/mvra.h | awk '{print $2}' | sort)
loader_names=$(sed -n '/define MVRA_C_TEST_FUNCTIONS/,/^$/p' tests/c_api_loader.h |
               grep -oE 'X\([A-Za-z0-9_]+\)' | sed 's/X(\(.*\))/MVRA_\1/' | sort)
[[ "$header_names" == "$loader_names" ]] || fail "tests/c_api_loader.h does not list the functions of mvra.h"
(cd "$bin" && wine ./mvra_c_test.exe) || fail "mvra_c_test.exe failed"
(cd "$bin" && wine ./mvra_c_test_loaded.exe) || fail "mvra_c_test_loaded.exe failed"
echo "C interface: linked and loaded ($(wc -l <<<"$header_names") functions found) pass"
fi

# 3. The same flow on both systems.
sjis() { iconv -f UTF-8 -t CP932; }

# Files: byte-identical but for the fields that hold the time of the
# import or of the card's new layout (offsets of big-endian 4-byte times).
be32() { od -An -tu4 --endian=big -j "$2" -N4 "$1" | tr -d ' '; }
masked() {  # FILE: the offsets of its time fields, one a line
  local f=$1 option option_size
  case "$f" in
    *.img)
      # Management block at 0x80000: its layout time, and the stamp of
      # each of the 100 directory slots (32 bytes each from offset 32).
      echo $((0x80000 + 16))
      for ((k = 0; k < 100; ++k)); do echo $((0x80000 + 32 + 32 * k + 12)); done ;;
    *.bin | *.bin.org)
      # Record file header: lReadTime and its copy.
      echo 24; echo 40
      # The option part: its stamp, and lReadTime of the basic info after
      # the 16-byte option header.
      option=$(be32 "$f" 32) option_size=$(be32 "$f" 36)
      if ((option_size > 0 && option != 4294967295)); then
        echo $((option + 8)); echo $((option + 16))
      fi ;;
  esac
}
same_but_times() {  # LINUX_FILE WINDOWS_FILE
  local a=$1 b=$2 offsets byte field ok
  [[ $(stat -c %s "$a") == $(stat -c %s "$b") ]] || fail "$b: size differs from Linux"
  offsets=$(masked "$a")
  while read -r byte _ _; do
    [[ -n "$byte" ]] || continue
    ok=0
    for field in $offsets; do
      if ((byte - 1 >= field && byte - 1 < field + 4)); then ok=1; break; fi
    done
    ((ok)) || fail "$b: byte $((byte - 1)) differs from Linux outside the time fields"
  done < <(cmp -l "$a" "$b" || true)
}

# flow LABEL DATA_FOLDER CREW_MASTER CAR_MASTER (names in UTF-8): sets up
# a home folder per side with settings, language file, masters (names and
# contents in code page 932) and a copy of one simulated card, runs
# import and three reports on each side, and compares.
flow() {
  local label=$1 data_name crew_name car_name
  data_name=$(printf '%s' "$2" | sjis) crew_name=$(printf '%s' "$3" | sjis)
  car_name=$(printf '%s' "$4" | sjis)
  section "flow under Wine and on Linux: $label"
  local t=$SECONDS
  flow="$scratch/flow-$label"
  mkdir -p "$flow"
  {
    printf '[PathName]\r\nDataFolder=%%MVRA_HOME%%\\%s\r\nFilePath=%%MVRA_HOME%%\\log\r\n' "$data_name"
    printf 'LanguageFile=%%MVRA_HOME%%\\language.txt\r\n'
    printf '[FileName]\r\nCrewMasterFile=%s\r\nCarMasterFile=%s\r\n' "$crew_name" "$car_name"
    printf '[Setting]\r\nStopTime=10\r\nSavePeriod=400\r\nDllLogPeriod=60\r\nCardReadSize=10240\r\n'
  } >"$flow/mvra.ini"
  "$lin_build/bin/mvra" simulate-card "$flow/card.img" --days 3 --seed 7 --driver-code 12345678 \
    >/dev/null
  local side home crew car
  for side in lin win; do
    home="$flow/$side"
    mkdir -p "$home/log"
    cp "$flow/mvra.ini" "$home/mvra.ini"
    cp examples/language_en.txt "$home/language.txt"
    cp "$flow/card.img" "$home/card.img"
    # Linux names files with the library's bytes; Wine keeps a name of the
    # ANSI code page in UTF-8.
    crew=$crew_name car=$car_name
    [[ $side == win ]] && crew=$3 car=$4
    printf '12345678,ソニー表太郎,,能登運輸,,1\r\n23456789,ﾔﾏﾀﾞ ﾊﾅｺ,,ｿﾉｳ便,,2\r\n34567890,表能ソ,,,,3\r\n' |
      sjis >"$home/log/$crew"
    printf '4321,ソ表能号\r\n5678,ｶﾅ号 1\r\n' | sjis >"$home/log/$car"
  done

  run_lin() {  # OUT ARGS...: `mvra ARGS` on Linux
    local out=$1; shift
    (cd "$flow/lin" && MVRA_HOME="$flow/lin" VEXIO_CARD="$flow/lin/card.img" \
       "$lin_build/bin/mvra" "$@" >"$out")
  }
  win_home=$(winepath -w "$flow/win")
  run_win() {  # OUT ARGS...: `mvra.exe ARGS` under Wine, code page 932
    local out=$1; shift
    (cd "$flow/win" && LANG=ja_JP.UTF-8 MVRA_HOME="$win_home" VEXIO_CARD="$win_home\\card.img" \
       wine "$bin/mvra.exe" "$@" >"$out")
  }
  run_lin "$flow/lin.import" import --ini "$flow/lin/mvra.ini" --log flow ||
    fail "$label: import on Linux failed"
  run_win "$flow/win.import" import --ini "$win_home\\mvra.ini" --log flow ||
    fail "$label: import under Wine failed"
  # Wine reads its command line as UTF-8 (LANG) and hands the program code
  # page 932: a listed path in code page 932 goes back in UTF-8, as a user
  # would type it.
  wine_arg() {
    if iconv -f UTF-8 -t UTF-8 <<<"$1" >/dev/null 2>&1; then
      printf '%s' "$1"
    else
      printf '%s' "$1" | iconv -f CP932 -t UTF-8
    fi
  }
  # The saved paths as each side lists them: the block after the summary,
  # from "saved files: N" to the older copies, without its two headings.
  saved_paths() {
    tr -d '\r' <"$1" | awk '/^saved files: / { on = 1; next } /^older copies / { on = 0 }
                           on && !/^(operation|day) files: / { print }'
  }
  local saved_lin saved_win i
  mapfile -t saved_lin < <(saved_paths "$flow/lin.import")
  mapfile -t saved_win < <(saved_paths "$flow/win.import")
  ((${#saved_lin[@]} > 0)) || fail "$label: the import saved nothing"
  ((${#saved_lin[@]} == ${#saved_win[@]})) || fail "$label: the imports saved different numbers of files"
  for ((i = 0; i < 3 && i < ${#saved_lin[@]}; ++i)); do
    run_lin "$flow/lin.report$i" report "${saved_lin[$i]}" --ini "$flow/lin/mvra.ini" --log flow ||
      fail "$label: report ${saved_lin[$i]} on Linux failed"
    run_win "$flow/win.report$i" report "$(wine_arg "${saved_win[$i]}")" --ini "$win_home\\mvra.ini" \
      --log flow ||
      fail "$label: report ${saved_win[$i]} under Wine failed"
  done

  # Outputs: the same text once line ends and the home prefix are set aside,
  # and the report's read time (the import's own time).
  normal() {
    tr -d '\r' <"$1" | sed -e "s|$2|HOME|g" -e 's/^\(  read time: *\).*/\1(import time)/' |
      tr '\\' '/'
  }
  local out kind
  for out in "$flow"/lin.*; do
    kind=${out#"$flow"/lin.}
    diff <(normal "$out" "$flow/lin") <(normal "$flow/win.$kind" "${win_home//\\/\\\\}") ||
      fail "$label: mvra $kind prints differently under Wine"
  done

  same_but_times "$flow/lin/card.img" "$flow/win/card.img"
  local compared=1 rel lin_file win_file
  for rel in "${saved_lin[@]}"; do
    # The record file's place below the data folder, whatever its name.
    rel=$(tr '\\' '/' <<<"$rel")
    rel=${rel#*/Data/}
    lin_file=$(find "$flow/lin" -path "*/Data/$rel" -print -quit)
    [[ -n "$lin_file" ]] || fail "$label: cannot find $rel on Linux"
    win_file=$(find "$flow/win" -path "*/Data/$rel" -print -quit)
    [[ -n "$win_file" ]] || fail "$label: $rel missing under Wine"
    same_but_times "$lin_file" "$win_file"
    same_but_times "$lin_file.org" "$win_file.org"
    compared=$((compared + 2))
  done
  echo "$label: $compared files and $(ls "$flow"/lin.* | wc -l) outputs alike in $((SECONDS - t)) s"
}

if [[ "${MVRA_WINE_ONLY:-}" != serve ]]; then
flow ascii data Crew.csv Car.csv
# Second bytes 0x5C in ソ, 表 and 能; half-width katakana in ﾃｽﾄ and ｶﾅ.
flow cp932 'データソ表能ﾃｽﾄ' '乗務員ソ表.csv' '車両能ｶﾅ.csv'
fi

# 4. The browser application's server under Wine, tested from Linux.
if [[ "${MVRA_WINE_ONLY:-}" != flow ]]; then
section "mvra.exe serve under Wine, HTTP tests from Linux over the loopback"
t=$SECONDS
web="$scratch/serve"
python3 tests/web/http_test.py --prepare --windows --mvra "$lin_build/bin/mvra" --work "$web"
web_win=$(winepath -w "$web")
: >"$web/serve.out"
(cd "$web" && LANG=ja_JP.UTF-8 VEXIO_CARD="$web_win\\card1.img" VEXIO_CARD2="$web_win\\card2.img" \
   exec wine "$bin/mvra.exe" serve --ini "$web_win\\mvra.ini" --listen 127.0.0.1:0 \
   >"$web/serve.out" 2>"$web/serve.err") &
serve_pid=$!
url=""
for ((i = 0; i < 600; ++i)); do
  url=$(tr -d '\r' <"$web/serve.out" | sed -n '1s|^listening on \(http://[^ ]*/\)$|\1|p')
  [[ -n "$url" ]] && break
  kill -0 "$serve_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -z "$url" ]]; then
  tr -d '\r' <"$web/serve.err" >&2
  fail "mvra.exe serve did not start under Wine"
fi
echo "mvra.exe serve listens on $url"
serve_failed=0
python3 tests/web/http_test.py --url "$url" --work "$web" || serve_failed=1
kill "$serve_pid" 2>/dev/null || true
wait "$serve_pid" 2>/dev/null || true
if ((serve_failed)); then
  tr -d '\r' <"$web/serve.err" | tail -20 >&2
  fail "the HTTP tests failed against mvra.exe serve under Wine"
fi
grep -q "evening-shift" "$web/serve.err" && fail "a password reached the server's log under Wine"
echo "serve: HTTP tests passed under Wine in $((SECONDS - t)) s"
fi

echo "wine-test: all passed in $((SECONDS - start)) s"
