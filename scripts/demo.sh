#!/usr/bin/env bash
# The demo transfer: two embedded installations made from the sample schema (a source with
# sample data, a target holding an older, partly different copy with its own ids), structure
# files for four tables (master columns, auto numbering, a DATE key), the common code lists,
# print forms, parameters, palettes and analyses, and `kvs --batch` running a command file that prepares on the source and refreshes on the target. Prints the journal
# and the result files. Needs a built tree (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
B="${KVS_BUILD:-$PWD/build}"
D="$B/demo"
rm -rf "$D"
mkdir -p "$D/prenos" "$D/dnevnik"
export KVS_GESLO=demo

echo "== Namestitvi: izvor (vzorec 60) in cilj (starejša, deloma drugačna kopija)"
# the source also writes the palettes' settings (P01 alone, P02 to P04 with their services)
"$B/tools/kvs-namestitev" "$D/izvor" --vzorec 60 --nastavitve-palet "$D/prenos/xp_palet.str"
"$B/tools/kvs-namestitev" "$D/cilj" --vzorec 60 --starejsa
# the older copy has its own ids for units, documents, departments, taxes, articles, services and
# palettes, codes and rows missing; the demo changes a few texts more
"$B/tools/kvs-sql" "$D/cilj" HOMA - > /dev/null <<'SQL'
update homa.ka011nhc set opis_011='Stari opis' where code_011 in ('ST00003', 'ST00011', 'ST00013');
delete from homa.ka011nhc where code_011 > 'ST00040';
delete from homa.kr001pra where datum>to_date('01.06.2021','DD.MM.YYYY');
commit;
SQL

echo "== Strukturne datoteke in prazne tabele prenosa"
cp demo/*.str "$D/prenos/"
dbf() { "$B/tools/kvs-dbf" create "$D/prenos/$1.DBF" POPRAVI=C1 "${@:2}"; }
dbf PR170DK0 SIFRA170=C10 CODE_170=C10 DESC_170=C60 STOP_170=C6
dbf KA010RES SIFRA010=C10 CODE_010=C15 DESC_010=C60
dbf KA011NHC SIFRA011=C10 CODE_011=C15 OPIS_011=C100 KOL__011=C10 SIFRA170=C10 COEF_011=C9 DATOD011=C19 \
    SIFRA010=C10 STAT_011=C1 INFO_011=C255 DATUMIPL=C19 USER_IPL=C30
dbf KR001PRA DATUM=C19 OPIS=C60 DELA_PROST=C1
cp demo/prenos.txt "$D/"
cat > "$D/DURIDIR.INI" <<INI
[KVS]
CURR_SAVE_DIR=$D/prenos/
CURR_DIR_LOG=$D/dnevnik/
[BAZE]
IZVOR=embedded:$D/izvor
CILJ=embedded:$D/cilj
INI

# groups 023 have no PREPARE keyword: their preparation by the small tool, from XG_023.STR
cp demo/XG_023.STR "$D/prenos/"
(cd "$D" && KVS_INI_DIR="$D" "$B/tools/kvs-priprava-grup023" IZVOR HOMA "$D/prenos")

echo "== kvs --batch @prenos.txt IZVOR CILJ ALL"
start=$(date +%s%N)
status=0
(cd "$D" && KVS_INI_DIR="$D" "$B/src/kvs" --batch @prenos.txt IZVOR CILJ ALL) || status=$?
# the analyses of medical data: their preparation has no command keyword (its page's button,
# here the small tool), and their I_XML_X03.DBF differs from the general one: a folder of their own
mkdir -p "$D/prenos_analize"
(cd "$D" && KVS_INI_DIR="$D" "$B/tools/kvs-priprava-analiz" IZVOR HOMA "$D/prenos_analize") || status=$?
printf 'CONNECT HOMA DEMO XXXXXD\nREFRESH ANALIZEHC\n' > "$D/analize.txt"
(cd "$D" && KVS_INI_DIR="$D" "$B/src/kvs" --batch @analize.txt IZVOR CILJ ALL "$D/prenos_analize/" "$D/dnevnik/") || status=$?
konec=$(date +%s%N)
echo "izhodni status: $status, čas: $(( (konec - start) / 1000000 )) ms"
# status 1 is expected: the older copy lacks codes some rows need (a unit, a department), and
# such rows are errors of the run, reported below
[ "$status" -le 1 ] && echo "(1: vrstice z napakami so pričakovane, cilju manjkajo nekatere kode)"

for f in napPalete.txt napGrupe.txt napGrupe023.txt; do
  echo "== $f (poročilo v prenos/rezultati/)"
  iconv -f WINDOWS-1250 -t UTF-8 "$D/prenos/rezultati/$f" | tr -d '\r'
done
echo "== Dnevnik ($D/dnevnik/ZEVO_SYS.LOG)"
iconv -f WINDOWS-1250 -t UTF-8 "$D/dnevnik/ZEVO_SYS.LOG"
for f in "$D"/prenos/rezultati/*.rez; do
  echo "== $(basename "$f")"
  iconv -f WINDOWS-1250 -t UTF-8 "$f" | sed -n '1,12p'
done
echo "== Vrstic na izvoru in na cilju po prenosu"
for t in PR170DK0 KA010RES KA011NHC KA000HED KG000SS0 KA900REP KA901RAT KA902RPR KA007PAR PR107PAR PR207EXT KR001PRA I_XML_X03 PR908CXR KA116PAL PO116NHC KA061GRP KA060AK0 PO061GRP PO061SPG KA055HC0 PO065HC0 PO055SHC KA062NHC KA055LAB KA062NHH KA023GRP PO011HC0 PO023GRP; do
  i=$(echo "select count(*) from homa.$t" | "$B/tools/kvs-sql" "$D/izvor" HOMA - | tail -1)
  c=$(echo "select count(*) from homa.$t" | "$B/tools/kvs-sql" "$D/cilj" HOMA - | tail -1)
  printf '%-10s izvor %4s  cilj %4s\n' "$t" "$i" "$c"
done
echo "== Register osveževanj na cilju"
"$B/tools/kvs-sql" "$D/cilj" ZEVO_UTIL - <<'SQL'
select vrstakvs, napakekvs, izvajakvs from zevo_util.zevo_kvs order by vrstakvs;
SQL
exit $(( status > 1 ? status : 0 ))
