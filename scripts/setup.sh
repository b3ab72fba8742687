#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing), then configures and
# builds into build/. Extra arguments go to CMake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."

paketi=(
  g++ cmake make pkg-config
  qt6-base-dev libqt6sql6-sqlite libqt6sql6-odbc qt6-translations-l10n
  libsqlite3-dev libsimpleini-dev nettle-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libshp-dev gdal-bin python3-dbfread
  unixodbc odbcinst libsqliteodbc
)
manjka=()
for p in "${paketi[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || manjka+=("$p")
done
if [ ${#manjka[@]} -gt 0 ]; then
  echo "Nameščam: ${manjka[*]}"
  sudo_=""
  [ "$(id -u)" -eq 0 ] || sudo_="sudo"
  $sudo_ apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_ apt-get install -y -qq --no-install-recommends "${manjka[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVS_WERROR=ON "$@"
cmake --build build -j"$(nproc)"
