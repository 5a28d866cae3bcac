#!/usr/bin/env bash
# Installs what is missing, builds the program only (the tests and benchmarks
# are built by scripts/test.sh), and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh vantelle
exec "${BUILD_DIR:-build}/vantelle"
