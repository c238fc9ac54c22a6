#!/usr/bin/env bash
# Installs the Debian packages that building and testing Wendrel need, when any is missing.
# Quiet and quick when everything is there.
#   tools/deps.sh [deb] [screenshot]   also what `make deb` or `make report-screenshot` needs
set -euo pipefail

packages=(
  g++ make cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev
  fonts-dejavu-core fonts-dejavu-extra
  nginx-light wget openssl strace
  libcurl4-openssl-dev nlohmann-json3-dev libxml2-dev zlib1g-dev
  clang clang-format libclang-rt-14-dev
  groff-base
  desktop-file-utils appstream
)
for extra in "$@"; do
  case "$extra" in
    deb) packages+=(dpkg-dev file) ;;
    screenshot) packages+=(chromium) ;;
    *)
      echo "deps: unknown group '$extra' (deb, screenshot)" >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  echo "deps: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# Empty package lists (a fresh machine) need an update first.
if [ -z "$(find /var/lib/apt/lists -maxdepth 1 -name '*Packages*' -print -quit 2>/dev/null)" ]; then
  "${SUDO[@]}" apt-get update -q
fi
if ! "${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"; then
  "${SUDO[@]}" apt-get update -q
  "${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
