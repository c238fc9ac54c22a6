#!/usr/bin/env bash
# The installation: every file lands where a desktop looks for it, the desktop entry and the
# AppStream metainfo are valid, the installed program runs, and the uninstall takes everything
# away again. Usage: check_install.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dest=$work/root
list=$work/installed_files.txt
log=$work/log
mkdir "$dest"
prefix=/usr
root=$dest$prefix
fail() {
  echo "install: $*" >&2
  exit 1
}

# As a component, so that the build's own install_manifest.txt is left alone.
DESTDIR=$dest cmake --install "$build" --prefix "$prefix" --component Unspecified >/dev/null
manifest=$build/install_manifest_Unspecified.txt
sed "s|^|$dest|" "$manifest" >"$list"
rm -f "$manifest"

expected=(bin/wendrel bin/wendrel-cli
  share/applications/wendrel.desktop
  share/metainfo/org.example.wendrel.metainfo.xml
  share/doc/wendrel/readme.txt share/doc/wendrel/README.md
  share/man/man1/wendrel-cli.1)
for n in 16 22 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${n}x${n}/apps/wendrel.png"); done
for f in "${expected[@]}"; do [ -f "$root/$f" ] || fail "$prefix/$f was not installed"; done
for f in bin/wendrel bin/wendrel-cli; do [ -x "$root/$f" ] || fail "$prefix/$f is not executable"; done
# Nothing else, and nothing outside the prefix.
installed=$(cd "$dest" && find . -type f | sed 's|^\./|/|' | sort)
wanted=$(printf "$prefix/%s\n" "${expected[@]}" | sort)
[ "$installed" = "$wanted" ] || fail "installed files differ: $(diff <(echo "$wanted") <(echo "$installed") | tr '\n' ' ')"
# Each icon is a PNG of the size its folder names (width and height follow the signature).
for n in 16 22 24 32 48 64 128 256; do
  png=$root/share/icons/hicolor/${n}x${n}/apps/wendrel.png
  [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
  size=$(od -An -tu4 --endian=big -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')
  [ "$size" = "$n $n" ] || fail "the ${n}x${n} icon is $size"
done

head -n 1 "$root/share/man/man1/wendrel-cli.1" | grep -q '^\.TH WENDREL-CLI 1 ' ||
  fail "share/man/man1/wendrel-cli.1 is not the manual page of wendrel-cli"

desktop=$root/share/applications/wendrel.desktop
desktop-file-validate "$desktop" || fail "wendrel.desktop is not valid"
grep -qx 'Categories=Network;' "$desktop" || fail "wendrel.desktop is not in the Network category"
exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -x "$root/bin/$exec" ] || fail "Exec=$exec is not an installed program"
[ -f "$root/share/icons/hicolor/48x48/apps/$icon.png" ] || fail "Icon=$icon is not an installed icon"
# The check stays offline: no address in the metainfo is fetched.
appstreamcli validate-tree --no-net "$root" >"$log" 2>&1 || {
  cat "$log" >&2
  fail "the AppStream metainfo is not valid"
}
grep -q '<launchable type="desktop-id">wendrel.desktop</launchable>' \
  "$root/share/metainfo/org.example.wendrel.metainfo.xml" || fail "the metainfo does not launch wendrel.desktop"

version=$(WENDREL_CONNECT_TO='*:127.0.0.1:9' "$root/bin/wendrel-cli" --version)
[ "$version" = "Wendrel v1.24" ] || fail "the installed wendrel-cli says '$version'"

"$(dirname "$0")/uninstall.sh" "$list" >/dev/null
left=$(cd "$dest" && find . -mindepth 1 | sed 's|^\./|/|' | sort | tr '\n' ' ')
[ "$left" = "/usr /usr/bin /usr/share " ] || fail "the uninstall left: $left"
echo "install: $(echo "$installed" | wc -l) files installed, valid, run, removed"
