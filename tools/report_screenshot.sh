#!/usr/bin/env bash
# Pictures of the reports as a browser shows them, taken by headless Chromium:
# - the export: wendrel-cli reads a small work file of links (nothing is fetched: every host goes
#   to a closed loopback port) and exports the report;
# - with SITE_CHECK.png, the site-check report: wendrel-cli checks a small site that nginx serves
#   on a loopback port (every other host goes to a closed loopback port).
#   tools/report_screenshot.sh BUILD_DIR OUT.png [SITE_CHECK.png]
set -euo pipefail
build=$(realpath "$1")
out=$(realpath -m "$2")
site_out=$([ $# -ge 3 ] && realpath -m "$3" || true)
work=$(mktemp -d "${TMPDIR:-/tmp}/wendrel-report.XXXXXX")
nginx_pid=
stop() {
  [ -z "$nginx_pid" ] || { kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap stop EXIT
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

# shoot PAGE OUT.png WIDTH,HEIGHT: the page's picture.
shoot() {
  local flags=(--headless --disable-gpu --disable-quic --no-first-run --disable-background-networking
    --disable-component-update --disable-sync --user-data-dir="$work/chromium"
    # No host name resolves: the page's links and anything of the browser's own stay unreached.
    --host-resolver-rules="MAP * ~NOTFOUND"
    --hide-scrollbars --window-size="$3" --screenshot="$2")
  # The sandbox cannot run as root.
  [ "$(id -u)" -ne 0 ] || flags+=(--no-sandbox)
  mkdir -p "$(dirname "$2")"
  HOME=$work/home timeout 120 chromium "${flags[@]}" "file://$1" 2>chromium.log || {
    tail -n 20 chromium.log >&2
    exit 1
  }
  [ -s "$2" ] || { echo "report-screenshot: chromium wrote no picture" >&2; exit 1; }
  echo "report-screenshot: $2"
}

shoot "$work/$report" "$out" 900,800
[ -n "$site_out" ] || exit 0

# The site: a club's pages with a missing page, a page that moved for good and one that moved
# for now, an address holding a script tag, a link to an anchor the page lacks, a members' page
# the skip text keeps out, a folder robots.txt closes, a host that is not there and a mail
# address.
site=$work/site
mkdir -p "$site/plants" "$site/members" "$site/admin"
cat >"$site/index.html" <<'HTML'
<html><head><title>Garden club</title></head><body>
<a href="/plants/">Plants</a> <a href="/events.htm">Events</a>
<a href="/events/2026.htm">Last year</a> <a href="/old-news.htm">News</a>
<a href="/offer.htm">Offer</a> <a href="/shop/&lt;script&gt;alert(1)&lt;/script&gt;.htm">Shop</a>
<a href="/members/private.htm">Members</a> <a href="/admin/">Admin</a>
<a href="http://seeds.example/catalogue">Seeds</a> <a href="mailto:club@garden.example">Mail</a>
</body></html>
HTML
cat >"$site/plants/index.html" <<'HTML'
<html><body><a href="/plants/roses.htm">Roses</a> <a href="/plants/tulips.htm">Tulips</a>
<a href="/events.htm#june">June</a> <a href="/plants#top">Top</a></body></html>
HTML
for page in events.htm news.htm plants/roses.htm members/private.htm admin/index.html; do
  echo "<html><body><a href=\"/\">Home</a></body></html>" >"$site/$page"
done
printf 'User-agent: *\nDisallow: /admin/\n' >"$site/robots.txt"
chmod 755 "$work"
chmod -R a+rX "$site"

# nginx on the first free port from a random one.
port=$((20000 + RANDOM % 30000))
for _ in 1 2 3 4 5 6 7 8 9 10; do
  mkdir -p "$work/nginx"
  cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $work/nginx; proxy_temp_path $work/nginx;
  fastcgi_temp_path $work/nginx; uwsgi_temp_path $work/nginx; scgi_temp_path $work/nginx;
  server {
    listen 127.0.0.1:$port;
    root $site;
    # Redirects name no host and port of their own: the site stays garden.example.
    absolute_redirect off;
    location = /old-news.htm { return 301 /news.htm; }
    location = /offer.htm { return 302 /events.htm; }
  }
}
CONF
  /usr/sbin/nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" 2>>"$work/nginx/start.log" &
  nginx_pid=$!
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    kill -0 "$nginx_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$nginx_pid" 2>/dev/null && break
  wait "$nginx_pid" 2>/dev/null || true
  nginx_pid=
  port=$((port + 1))
done
[ -n "$nginx_pid" ] || { echo "report-screenshot: nginx did not start" >&2; cat "$work/nginx/start.log" >&2; exit 1; }

rc=0
HOME=$work/home XDG_CONFIG_HOME=$work/config WENDREL_CONNECT_TO='*:127.0.0.1:9' \
  "$build/wendrel-cli" --quiet --progress 0 --connect-to "garden.example:127.0.0.1:$port" \
  --report "$work/site-check.htm" check http://garden.example/ --skip private --check-anchors \
  2>check.log || rc=$?
# 3: the check found the broken links it should.
[ "$rc" -eq 3 ] && [ -s "$work/site-check.htm" ] || {
  echo "report-screenshot: the check ended with $rc" >&2
  cat check.log >&2
  exit 1
}
shoot "$work/site-check.htm" "$site_out" 1000,1440
