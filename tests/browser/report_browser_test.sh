#!/usr/bin/env bash
# The HTML report in a real browser: builds a report of a simulated card
# with the mvra application, checks that the file fetches nothing and needs
# no script, opens it in headless Chromium, checks the parsed document for
# the charts and tables, fails on any console message, takes a PNG
# screenshot (WORK/report.png) and prints it to PDF (WORK/report.pdf).
#
# usage: report_browser_test.sh MVRA SOURCE_DIR WORK_DIR
# Exits 77 (skipped) when no Chromium is found, unless MVRA_REQUIRE_BROWSER
# is 1. The browser is MVRA_CHROMIUM, else chromium or chromium-browser on PATH.
set -euo pipefail

mvra=$1
source_dir=$2
work=$3

browser=${MVRA_CHROMIUM:-}
if [[ -z "$browser" ]]; then
  browser=$(command -v chromium || command -v chromium-browser || true)
fi
if [[ -z "$browser" || ! -x "$browser" ]]; then
  if [[ "${MVRA_REQUIRE_BROWSER:-0}" == 1 ]]; then
    echo "browser test: no chromium found, and MVRA_REQUIRE_BROWSER=1" >&2
    exit 1
  fi
  echo "browser test skipped: no chromium on PATH (install Debian's chromium, or set MVRA_CHROMIUM)"
  exit 77
fi

fail() {
  echo "browser test: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work/log" "$work/data"
work=$(cd "$work" && pwd)
# Names holding markup: the document must keep them as text.
printf '12345678,<b id=h>&"Taro,,Haulage,,1\r\n' >"$work/log/Crew.csv"
printf '4321,<i id=c>&"Truck\r\n' >"$work/log/Car.csv"
cd "$source_dir"
export MVRA_HOME="$work"
ini=(--ini examples/mvra.ini --log browser)
"$mvra" simulate-card "$work/card.img" --days 2 --seed 3 >/dev/null
VEXIO_CARD="$work/card.img" "$mvra" import "${ini[@]}" >/dev/null
report="$work/report.html"
"$mvra" report "$work/data" -o "$report" "${ini[@]}"

# Nothing in the file can make the browser fetch or run anything: one
# policy, whole, that loads nothing and allows only the inline style.
policy="<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">"
[[ $(grep -c "Content-Security-Policy" "$report") == 1 ]] || fail "not exactly one Content-Security-Policy"
grep -qxF "$policy" "$report" || fail "the policy is not $policy: $(grep -m1 Content-Security-Policy "$report")"
addresses=$(grep -Eio "(https?|ftp|wss?)://[^\"' <]*" "$report" | head -3 || true)
[[ -z "$addresses" ]] || fail "addresses in the report: $addresses"
if grep -Eiq '<script|<link|<img|<iframe|<object|<embed| src=|url\(|@import' "$report"; then
  fail "the report refers to something outside itself or holds a script"
fi
# Links stay inside the document.
if grep -Eo ' href="[^"]*"' "$report" | grep -v '^ href="#' | head -1 | grep -q .; then
  fail "a link leads out of the document: $(grep -Eo ' href="[^"]*"' "$report" | grep -v '^ href="#' | head -1)"
fi

# Flags for a browser on a closed network; --no-sandbox only as root,
# where Chromium refuses to start without it.
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
       --disable-component-update --disable-sync --disable-extensions --hide-scrollbars
       --user-data-dir="$profile" --enable-logging=stderr --v=0)
if [[ $(id -u) -eq 0 ]]; then
  flags+=(--no-sandbox)
fi
url="file://$report"
timeout 60 "$browser" "${flags[@]}" --dump-dom "$url" >"$work/dom.html" 2>"$work/browser.log" ||
  fail "chromium --dump-dom failed: $(tail -3 "$work/browser.log")"

count() { grep -o "$1" "$work/dom.html" | wc -l; }
# The parsed document holds the same policy, and the names as text.
grep -qF "$policy" "$work/dom.html" || fail "the parsed document lacks the policy"
(($(count '<b id="h"') + $(count '<i id="c"') == 0)) || fail "a master name's markup became an element"
(($(count '&lt;b id=h&gt;&amp;"Taro') > 0)) || fail "the crew name is not shown as text"
(($(count '&lt;i id=c&gt;&amp;"Truck') > 0)) || fail "the car name is not shown as text"
records=$(count '<section class="record"')
charts=$(count '<svg class="chart"')
((records >= 2)) || fail "expected a page per record file, found $records"
((charts == records)) || fail "$records record pages but $charts charts"
for needle in '<table class="summary"' '<table class="heatmap"' '<section class="day"' \
              '<table class="totals"' '<table class="rules"' 'class="max-speed"' \
              'class="limit"' 'class="stop"' 'class="series"'; do
  (($(count "$needle") > 0)) || fail "no $needle in the document"
done
(($(count '<table class="heatmap"') + $(count 'class="no-distribution"') == records)) ||
  fail "not every record page has its distribution"

# The console stays silent: a load refused by the policy, a parse error or
# any script would show up here.
if grep -E 'CONSOLE|Refused to|Content Security Policy' "$work/browser.log" >"$work/console.txt"; then
  fail "console messages: $(head -3 "$work/console.txt")"
fi

timeout 60 "$browser" "${flags[@]}" --window-size=1000,1800 --screenshot="$work/report.png" "$url" \
  >>"$work/browser.log" 2>&1 || fail "chromium --screenshot failed"
[[ -s "$work/report.png" ]] || fail "no screenshot"
head -c 8 "$work/report.png" | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a' || fail "screenshot is no PNG"
# It prints: A4 pages, one section to a page.
grep -q '@page { size: A4' "$report" || fail "no A4 page size for printing"
timeout 60 "$browser" "${flags[@]}" --no-pdf-header-footer --print-to-pdf="$work/report.pdf" "$url" \
  >>"$work/browser.log" 2>&1 || fail "chromium --print-to-pdf failed"
[[ $(head -c 5 "$work/report.pdf") == "%PDF-" ]] || fail "printing gave no PDF"

# Printed on A4: the header of every page, nothing past the printable
# width, a long table's header on each of its pages, no row split. The
# speed limit is set low so that the findings fill more than a page; the
# office comes from the settings file.
if ! command -v pdftotext >/dev/null; then
  [[ "${MVRA_REQUIRE_BROWSER:-0}" == 1 ]] && fail "no pdftotext (poppler-utils) to read the PDF"
  echo "browser test: the printed pages are not checked: no pdftotext (install poppler-utils)"
  exit 77
fi
print_ini="$work/print.ini"
cp examples/mvra.ini "$print_ini"
printf '\r\n[Report]\r\nOffice=North Haulage\r\n' >>"$print_ini"
long="$work/long.html"
"$mvra" report "$work/data" -o "$long" --speed-limit 40 --ini "$print_ini" --log browser >/dev/null
timeout 60 "$browser" "${flags[@]}" --no-pdf-header-footer --print-to-pdf="$work/long.pdf" "file://$long" \
  >>"$work/browser.log" 2>&1 || fail "chromium --print-to-pdf of the long report failed"
pages=$(pdfinfo "$work/long.pdf" | awk '/^Pages:/ {print $2}')
((pages >= 3)) || fail "the long report printed on $pages pages"
first_day=0
matrix=0
for ((p = 1; p <= pages; p++)); do
  text=$(pdftotext -layout -f "$p" -l "$p" "$work/long.pdf" -)
  head=$(printf '%s\n' "$text" | sed -n '1p')
  [[ "$head" == *"North Haulage"* && "$head" == *"Period: whole records."* &&
     "$head" == *"page $p of $pages"* ]] || fail "page $p's header is '$head'"
  [[ "$head" =~ printed\ [0-9]{4}-[0-9]{2}-[0-9]{2} ]] || fail "page $p's header has no date printed: $head"
  # A row of a wrapped name on two lines is never split between pages
  # (the name may wrap inside its cell: "(not" ends a line).
  opened=$(printf '%s\n' "$text" | { grep -o '(not\b' || true; } | wc -l)
  closed=$(printf '%s\n' "$text" | { grep -o 'master)' || true; } | wc -l)
  ((opened == closed)) || fail "page $p: a row is split ($opened names begun, $closed ended)"
  if ((first_day == 0)) && printf '%s\n' "$text" | grep -q ' — 20[0-9][0-9]-'; then first_day=$p; fi
  if ((matrix == 0)) && printf '%s\n' "$text" | grep -q 'Drivers by day'; then matrix=$p; fi
done
# The cover's findings run over pages 1 to the page before the drivers by
# day (the page before the first day page without it): each repeats the
# header.
findings_end=$first_day
((matrix > 0 && matrix < first_day)) && findings_end=$matrix
((findings_end >= 3)) || fail "the findings do not fill two pages (they end before page $findings_end)"
for ((p = 2; p < findings_end; p++)); do
  # The page read whole first: grep -q stopping early would fail the pipe.
  text=$(pdftotext -layout -f "$p" -l "$p" "$work/long.pdf" -)
  printf '%s\n' "$text" | grep -E '^ *rule +from +to +figure +driver +car +record file' >/dev/null ||
    fail "page $p does not repeat the findings table's header"
done
# Nothing lies beyond the printable width: A4 less the 10 mm right margin
# (and half a millimetre for the glyph boxes pdftotext reports).
right=$(pdftotext -bbox "$work/long.pdf" - | grep -o 'xMax="[0-9.]*"' | tr -dc '0-9.\n' | sort -n | tail -1)
page_width=$(pdfinfo "$work/long.pdf" | awk '/^Page size:/ {print $3}')
awk -v r="$right" -v w="$page_width" 'BEGIN { exit !(r <= w - 10 / 25.4 * 72 + 1.5) }' ||
  fail "text reaches $right pt, past the printable width of the $page_width pt page"
echo "browser test: $records record pages, $charts charts, $pages printed pages; screenshot $work/report.png"
