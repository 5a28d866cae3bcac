#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
set -euo pipefail
PKGS=(cmake g++ make pkg-config libimgui-dev libglfw3-dev libgl-dev libturbojpeg0-dev libjpeg62-turbo-dev
      libexiv2-dev libcurl4-openssl-dev nlohmann-json3-dev libtbb-dev libicu-dev libgtest-dev libgmock-dev
      libbenchmark-dev fonts-dejavu-core fonts-symbola xvfb xdotool imagemagick zenity x11-utils
      libjpeg-turbo-progs libvips-tools golang-github-rwcarlsen-goexif-dev libimage-exiftool-perl
      libgl1-mesa-dri jq exiv2 libpugixml-dev iproute2 libxml2-utils exfat-fuse exfatprogs)
missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  # Installing needs root: through sudo for a normal user.
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "These Debian packages are missing and installing them needs root (or sudo): ${missing[*]}" >&2
      exit 1
    fi
    as_root=(sudo)
  fi
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
