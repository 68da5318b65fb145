#!/bin/sh
# Installs the Debian 12 packages needed to build, test and run the program.
# Only asks apt for what is missing, so a second run is quick.
set -eu

PACKAGES="build-essential cmake pkg-config
qtbase5-dev qttools5-dev-tools qt5-image-formats-plugins
libraw-dev libyuv-dev libtiff-dev libssl-dev openssl
googletest libgtest-dev libgmock-dev
fonts-liberation xvfb xauth
libexiv2-dev qttranslations5-l10n
libeigen3-dev
libjpeg62-turbo-dev libpng-dev libxcb1-dev libwebp-dev"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing:$missing"
$SUDO apt-get update
# sudo drops the caller's environment, so the setting goes through env after it.
# shellcheck disable=SC2086
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
