#!/usr/bin/env bash
# Builds the program and its Debian package: build/vorbel_<version>_<arch>.deb.
# Install it with: apt install ./build/vorbel_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh dpkg-dev file
BUILD_DIR=${BUILD_DIR:-build}
# Installing builds only what it installs, not the tests and benchmarks as well.
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON "$@"
cmake --build "$BUILD_DIR" -j"$(nproc)" --target vorbel
(cd "$BUILD_DIR" && cpack -G DEB)
ls "$BUILD_DIR"/vorbel_*.deb
