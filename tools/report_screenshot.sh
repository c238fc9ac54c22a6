#!/usr/bin/env bash
# A picture of a report as a browser shows it: wendrel-cli reads a small work file of links
# (nothing is fetched: every host goes to a closed loopback port), exports the report, and
# headless Chromium takes its picture.
#   tools/report_screenshot.sh BUILD_DIR OUT.png
set -euo pipefail
build=$(realpath "$1")
out=$(realpath -m "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/wendrel-report.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/home" "$work/config" "$work/chromium"
cd "$work"
cat >links.htm <<'HTML'
<html><body>
<a href="http://www.ancient-egypt.example/giza/">Giza</a>
<a href="http://maps.example.org/old/carto.htm">Old maps</a>
<a href="http://www.sphinx.example/">The sphinx</a>
<a href="http://museum.example.net/collection/">Collection</a>
<a href="http://www.travel.example/nile/">Nile</a>
<a href="http://www.history.example/pyramids.htm">Pyramids</a>
<a href="http://search.yahoo.example/">Search</a>
<a href="http://www.site.example/faq.htm">FAQ</a>
<a href="http://adserver.example/banner">Ad</a>
</body></html>
HTML
HOME=$work/home XDG_CONFIG_HOME=$work/config WENDREL_CONNECT_TO='*:127.0.0.1:9' \
  "$build/wendrel-cli" --quiet --no-follow --export-all read links.htm
report=$(find output -name '*.htm' -print -quit)
[ -n "$report" ] || { echo "report-screenshot: no report written" >&2; exit 1; }

flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --user-data-dir="$work/chromium"
  # No host name resolves: the page's links and anything of the browser's own stay unreached.
  --host-resolver-rules="MAP * ~NOTFOUND"
  --hide-scrollbars --window-size=900,800 --screenshot="$out")
# The sandbox cannot run as root.
[ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)
mkdir -p "$(dirname "$out")"
HOME=$work/home timeout 120 chromium "${flags[@]}" "file://$work/$report" 2>chromium.log || {
  tail -n 20 chromium.log >&2
  exit 1
}
[ -s "$out" ] || { echo "report-screenshot: chromium wrote no picture" >&2; exit 1; }
echo "report-screenshot: $out"
