#!/usr/bin/env bash
# Installs the Debian packages that Pelmora builds, tests and runs with.
# Idempotent: installs only what is missing. Needs root (or sudo) the first time.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libfreetype-dev
  qt6-base-dev
  clang-14 libclang-rt-14-dev
  fonts-dejavu-core fonts-dejavu-extra fonts-liberation fonts-freefont-ttf
  xvfb xdotool x11-utils x11-apps xclip imagemagick poppler-utils
  libdeflate-dev libqpdf-dev qpdf icc-profiles-free
  libdcmtk-dev dcmtk dicom3tools orthanc libssl-dev
  libsqlite3-dev sqlite3
  orthanc-postgresql postgresql orthanc-dicomweb libcurl4-openssl-dev socat
  libgdcm-tools python3-pydicom
  help2man desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "bootstrap: installing ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
