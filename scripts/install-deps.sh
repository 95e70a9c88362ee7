#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks for building, running and testing Phorvex.
# Idempotent: packages already present are not touched; npm ci runs only when the lock changed.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake pkg-config clang
  libsqlite3-dev sqlite3
  nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  libjpeg62-turbo-dev libpng-dev libtiff-dev
  libheif-dev  # HEIC photos (its HEVC decoder comes with it)
  libheif-examples  # heif-enc: tests make HEIC files with it
  libcurl4-openssl-dev libexpat1-dev libbrotli-dev
  libcpp-httplib-dev
  libcairo2-dev libpango1.0-dev  # the preview plug-in's drawing and the contact sheets' PDF
  perl libperl-dev libimage-exiftool-perl
  nodejs npm
  chromium
  xvfb xauth dbus dbus-x11 xdotool x11-apps x11-utils netpbm
  libvips-tools  # vipsthumbnail: the reference of bench/thumbs
  trash-cli  # trash-list: a second reader of the Trash in tests
  exiv2  # a second reader of what a save wrote into photos and sidecars, in tests
  libxml2-utils  # xmllint: a reference of bench/gpx
  poppler-utils qpdf img2pdf  # checking contact sheets; img2pdf is the reference of bench/contact_sheet
  mupdf-tools  # mutool: a second reader of the text of contact sheets, beside pdftotext and pdf.js
  desktop-file-utils libglib2.0-bin  # desktop-file-validate and gio launch in the desktop smoke test
  shared-mime-info  # update-mime-database: the raw types install-desktop adds for this user
  fonts-dejavu-core  # the preview plug-in's sans-serif and monospace
  fonts-noto-core  # Noto Sans and each script's Noto face: the window, and the faces contact sheets name
  fonts-noto-cjk  # Chinese, Japanese and Korean in the window and the sheets
  fonts-noto-color-emoji  # the page's emoji icons (📍 ⚠️ 📌) and emoji in contact sheets
  ca-certificates
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    # node and npm may come from outside Debian's packages
    if { [ "$p" = nodejs ] && command -v node >/dev/null; } || { [ "$p" = npm ] && command -v npm >/dev/null; }; then
      continue
    fi
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

# Page dependencies (and the pinned ExifTool distribution), reinstalled only when the lock changes.
if [ -f package-lock.json ]; then
  stamp=node_modules/.phorvex-lock-stamp
  if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
    npm ci --no-audit --no-fund
    cp package-lock.json "$stamp"
  fi
fi
