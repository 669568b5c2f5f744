#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent and quiet when everything is already there.
set -euo pipefail

packages=(
  cmake g++ pkg-config ninja-build ccache clang-format clang-tidy
  libgumbo-dev
  libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev libheif-dev libwebp-dev libgif-dev libtiff-dev
  libcurl4-openssl-dev libssl-dev
  libhunspell-dev hunspell-en-us
  nettle-dev
  qt6-base-dev qt6-webengine-dev qt6-webengine-dev-tools libqt6webenginewidgets6
  qt6-webchannel-dev qt6-svg-dev libfontconfig-dev
  libgtest-dev libgmock-dev python3-pyftpdlib python3-openssl openssl xvfb xauth
  openssh-server openssh-client
  libbenchmark-dev libvips-tools imagemagick curl
  dpkg-dev librsvg2-bin desktop-file-utils appstream lintian shared-mime-info libglib2.0-bin xdg-utils
  libfile-mimeinfo-perl
  chromium python3-websocket
  libheif-examples webp libjpeg-turbo-progs
  libexiv2-dev exiv2
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
  [[ "$status" == ii* ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "setup: installing ${missing[*]}" >&2
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
