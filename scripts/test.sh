#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (unit and end-to-end).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
cd "${BUILD_DIR:-build}"
# The suite runs in the POSIX locale, as a login without LANG leaves it: no
# test may lean on a UTF-8 locale of the shell or of the program.
for v in LANG LANGUAGE LC_ALL $(compgen -e | grep '^LC_' || true); do unset "$v"; done
ctest --output-on-failure -j"$(nproc)"
