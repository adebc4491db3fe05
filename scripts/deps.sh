#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when one is missing.
set -euo pipefail
packages=(cmake g++ make qt6-base-dev qt6-base-dev-tools libgl-dev libbenchmark-dev)
packages+=(libsodium-dev libarchive-dev pkg-config openssl) # web update; openssl makes the https test certificate
packages+=(qt6-serialport-dev) # the caller-ID modem provider
# The notification tests start a session bus of their own.
packages+=(dbus-daemon)
# MQTT: the client library; the broker and its password tool for the tests.
packages+=(libmosquitto-dev mosquitto)
packages+=(clang-format) # CI checks the formatting (scripts/check-format.sh)
packages+=("$@")
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
