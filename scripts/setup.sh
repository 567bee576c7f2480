#!/usr/bin/env bash
# Installs every Debian 12 package the program, its tests and tools need. Idempotent:
# when everything is present it changes nothing and asks no package server.
set -euo pipefail

# binutils: addr2line names the frames of a crash report at the next start (Boost.Stacktrace,
# header-only from libboost-dev, writes the raw stack in the signal handler).
PACKAGES=(
    cmake ninja-build g++ pkg-config ccache
    qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-svg-dev qt6-httpserver-dev qt6-websockets-dev
    qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
    qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-shapes
    qml6-module-qtquick-dialogs qml6-module-qttest qt6-qpa-plugins
    librabbitmq-dev amqp-tools rabbitmq-server libqrencode-dev libzint-dev qtkeychain-qt6-dev
    libboost-dev nlohmann-json3-dev
    binutils
    xvfb xauth fonts-roboto fonts-paratype fonts-dejavu-core dbus gnome-keyring libsecret-1-0 libgl1-mesa-dri
    imagemagick zbar-tools curl clang-format
    clang-14 libclang-rt-14-dev libfuzzer-14-dev lld-14 lld
    xdotool
)

missing=()
for package in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    echo "setup: all packages present"
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
echo "setup: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
