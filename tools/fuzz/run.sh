#!/usr/bin/env bash
# Builds the DBF fuzz target with clang (ASan, UBSan, libFuzzer) into build-fuzz/ and runs it
# for a while on seeds made from small sound tables. Not part of CI: run it by hand.
#   tools/fuzz/run.sh [seconds]      (default 300)
set -euo pipefail
cd "$(dirname "$0")/../.."
sekund=${1:-300}
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVS_FUZZ=ON -DKVS_BUILD_TESTS=OFF -DKVS_BUILD_BENCH=OFF \
      > /dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_dbf kvs-dbf-vzorec
korpus=build-fuzz/korpus
mkdir -p "$korpus" build-fuzz/najdbe
# Seeds: the sample table with its memo file, and the same without records.
/usr/bin/python3 - "$korpus" build-fuzz/vzorec <<'PY'
import os, struct, subprocess, sys
korpus, mapa = sys.argv[1], sys.argv[2]
os.makedirs(mapa, exist_ok=True)
subprocess.run(['build-fuzz/tools/kvs-dbf-vzorec', os.path.join(mapa, 'S.DBF')], check=True)
dbf = open(os.path.join(mapa, 'S.DBF'), 'rb').read()
dbt = open(os.path.join(mapa, 'S.DBT'), 'rb').read()
hl = struct.unpack_from('<H', dbf, 8)[0]
prazna = bytearray(dbf[:hl]); struct.pack_into('<I', prazna, 4, 0)
for ime, d, m in (('vzorec', dbf, dbt), ('prazna', bytes(prazna), dbt[:512])):
    open(os.path.join(korpus, ime), 'wb').write(struct.pack('<H', len(d)) + d + m)
PY
ASAN_OPTIONS=detect_leaks=1 build-fuzz/tools/fuzz_dbf "$korpus" -max_total_time="$sekund" \
    -max_len=8192 -artifact_prefix=build-fuzz/najdbe/ -print_final_stats=1
