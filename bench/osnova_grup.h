#pragma once
// What the groups' baselines share: a table step of a refresh straight on the sqlite3 API (the
// code look-ups, the existing row, the insert or the update, a commit each; the files through
// shapelib and iconv), and a DBF writer on shapelib that takes its fields from a file.
#include "merjenje.h"

#include <cctype>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace merjenje {

// A table step: its file, look-ups (field → "select id … where code=?1"), the existing row's
// query (its binds: "#k" the k-th look-up's number, else a field; its first column the key, its
// second the timestamp), the columns written (source as for the binds; "=" + a number column's
// new id), the rule ('N' never, 'A' always, 'T' when the timestamps differ or the file's is later).
struct TKorakOsnove {
    const char* datoteka;
    const char* tabela;
    const char* kljuc;
    std::vector<std::pair<const char*, const char*>> iskanja;
    const char* kje; // the existing row's condition (the row read whole, with its timestamp)
    std::vector<const char*> vezi;
    std::vector<std::pair<const char*, const char*>> stolpci;
    char pravilo;
};

// "25032024 14:05:07" or "25032024" as the client's text, "25.03.2024 14:05:07"
inline std::string spike(const std::string& d) {
    if (d.size() < 8) return d;
    return d.substr(0, 2) + '.' + d.substr(2, 2) + '.' + d.substr(4, 4) +
           (d.size() > 9 ? d.substr(8) : std::string(" 00:00:00"));
}

// "25032024 14:05:07" or "25032024" as the stored form, "2024-03-25 14:05:07"
inline std::string iso(const std::string& d) {
    if (d.size() < 8) return d;
    std::string r = d.substr(4, 4) + '-' + d.substr(2, 2) + '-' + d.substr(0, 2);
    return r + (d.size() > 9 ? d.substr(8) : std::string(" 00:00:00"));
}

// The steps in order over the files of `prenos` (ending in a separator) on the database.
inline void osvezevanjeOsnove(TBazaOsnove& db, const QString& prenos,
                              const std::vector<TKorakOsnove>& koraki) {
    sqlite3_stmt* zacni = db.pripravi("begin immediate");
    sqlite3_stmt* potrdi = db.pripravi("commit");
    for (const TKorakOsnove& k : koraki) {
        TBralecDBF f((prenos + QLatin1String(k.datoteka)).toStdString());
        std::vector<sqlite3_stmt*> isk;
        std::vector<int> poljaIsk;
        for (const auto& [polje, sql] : k.iskanja) {
            isk.push_back(db.pripravi(sql));
            poljaIsk.push_back(f.polje(polje));
        }
        std::vector<std::unordered_map<std::string, sqlite3_int64>> najdene(isk.size());
        // the existing row whole with its timestamp as text, as the refresh's statements read it
        sqlite3_stmt* obst = db.pripravi((std::string("select ") + k.kljuc +
                                          ", t.*, "
                                          "strftime('%d.%m.%Y %H:%M:%S', t.datumipl) datipl from " +
                                          k.tabela + " t where " + k.kje)
                                             .c_str());
        std::string ins = std::string("insert into ") + k.tabela + " (" + k.kljuc;
        std::string vred = "?1", upd = std::string("update ") + k.tabela + " set ";
        for (size_t i = 0; i < k.stolpci.size(); ++i) {
            ins += std::string(",") + k.stolpci[i].first;
            vred += ",?" + std::to_string(i + 2);
            upd += std::string(i ? "," : "") + k.stolpci[i].first + "=?" + std::to_string(i + 2);
        }
        sqlite3_stmt* vstavi = db.pripravi((ins + ") values (" + vred + ")").c_str());
        sqlite3_stmt* popravi = db.pripravi((upd + " where " + k.kljuc + "=?1").c_str());
        sqlite3_stmt* naj = db.pripravi(
            (std::string("select coalesce(max(") + k.kljuc + "),0) from " + k.tabela).c_str());
        sqlite3_step(naj);
        sqlite3_int64 naslednji = sqlite3_column_int64(naj, 0);
        sqlite3_reset(naj);
        std::vector<int> poljaVez, poljaSt;
        for (const char* v : k.vezi)
            poljaVez.push_back(v[0] == '#' ? -1 : f.polje(v));
        for (const auto& s : k.stolpci)
            poljaSt.push_back(s.second[0] == '#' ? -1 : f.polje(s.second));
        const int datum = f.polje("DATUMIPL");
        for (int z = 0; z < f.zapisov(); ++z) {
            std::vector<sqlite3_int64> sifre;
            bool manjka = false;
            for (size_t i = 0; i < isk.size(); ++i) {
                const std::string koda = f.beri(z, poljaIsk[i]);
                // the numbers found kept for the step, as the refresh keeps them
                const auto najdena = najdene[i].find(koda);
                bool ima = najdena != najdene[i].end();
                sqlite3_int64 sifra = ima ? najdena->second : 0;
                if (!ima) {
                    sqlite3_bind_text(isk[i], 1, koda.c_str(), -1, SQLITE_TRANSIENT);
                    ima = sqlite3_step(isk[i]) == SQLITE_ROW;
                    sifra = ima ? sqlite3_column_int64(isk[i], 0) : 0;
                    sqlite3_reset(isk[i]);
                    if (ima) najdene[i][koda] = sifra;
                }
                sifre.push_back(sifra);
                manjka |= !ima && !(koda.empty() && k.iskanja[i].first == std::string("CODE_031"));
            }
            if (manjka) continue;
            for (size_t i = 0; i < k.vezi.size(); ++i) {
                if (k.vezi[i][0] == '#')
                    sqlite3_bind_int64(obst, int(i + 1), sifre[size_t(k.vezi[i][1] - '0')]);
                else
                    TBazaOsnove::vezi(obst, int(i + 1), f.beri(z, poljaVez[i]));
            }
            const bool obstaja = sqlite3_step(obst) == SQLITE_ROW;
            const sqlite3_int64 kljuc = obstaja ? sqlite3_column_int64(obst, 0) : 0;
            std::string cilj;
            for (int i = 1; obstaja && i < sqlite3_column_count(obst); ++i)
                cilj = TBazaOsnove::besedilo(obst, i); // every column read, the last one kept
            sqlite3_reset(obst);
            const std::string cas = iso(f.beri(z, datum));
            const std::string casPike = spike(f.beri(z, datum));
            sqlite3_stmt* st = nullptr;
            if (!obstaja) {
                st = vstavi;
                sqlite3_bind_int64(st, 1, ++naslednji);
            } else if (k.pravilo == 'A' || (k.pravilo == 'T' && cilj != casPike)) {
                st = popravi;
                sqlite3_bind_int64(st, 1, kljuc);
            }
            if (!st) continue;
            for (size_t i = 0; i < k.stolpci.size(); ++i) {
                const char* s = k.stolpci[i].second;
                if (s[0] == '#')
                    sqlite3_bind_int64(st, int(i + 2), sifre[size_t(s[1] - '0')]);
                else if (std::string(s) == "DATUMIPL")
                    TBazaOsnove::vezi(st, int(i + 2), cas);
                else
                    TBazaOsnove::vezi(st, int(i + 2), f.beri(z, poljaSt[i]));
            }
            TBazaOsnove::korak(zacni);
            TBazaOsnove::korak(st);
            TBazaOsnove::korak(potrdi);
        }
    }
}

class TPisecDBF {
public:
    TPisecDBF(const std::string& vzorec, const std::string& pot)
        : fV(DBFOpen(vzorec.c_str(), "rb")), fH(DBFCreateEx(pot.c_str(), "LDID/201")),
          fCd(iconv_open("CP1250", "UTF-8")) {
        for (int i = 0; i < DBFGetFieldCount(fV); ++i) {
            char ime[12];
            int sirina = 0, dec = 0;
            DBFGetFieldInfo(fV, i, ime, &sirina, &dec);
            DBFAddField(fH, ime, FTString, sirina, 0);
            fPolja[ime] = i;
        }
    }
    ~TPisecDBF() {
        DBFClose(fV);
        DBFClose(fH);
        iconv_close(fCd);
    }
    TPisecDBF(const TPisecDBF&) = delete;
    TPisecDBF& operator=(const TPisecDBF&) = delete;
    // one record: the named fields' values (UTF-8), the others empty
    void dodaj(const std::vector<std::pair<std::string, std::string>>& vrednosti) {
        const int z = DBFGetRecordCount(fH);
        for (const auto& [polje, v] : vrednosti) {
            const auto p = fPolja.find(polje);
            if (p == fPolja.end()) continue;
            char izhod[1024];
            char* vh = const_cast<char*>(v.data());
            char* o = izhod;
            size_t vl = v.size(), il = sizeof izhod - 1;
            iconv(fCd, &vh, &vl, &o, &il);
            *o = 0;
            DBFWriteStringAttribute(fH, z, p->second, izhod);
        }
        if (vrednosti.empty()) DBFWriteStringAttribute(fH, z, 0, "");
    }

private:
    DBFHandle fV, fH;
    iconv_t fCd;
    std::map<std::string, int> fPolja;
};

// the row's columns upper-cased as DBF field names, the timestamp undotted
inline std::vector<std::pair<std::string, std::string>> vrstica(sqlite3_stmt* s) {
    std::vector<std::pair<std::string, std::string>> r;
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
        std::string ime = sqlite3_column_name(s, i);
        for (char& c : ime)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        std::string v = TBazaOsnove::besedilo(s, i);
        if (ime == "DATUMIPL" && v.size() >= 10) // ISO → DDMMYYYY[ HH:MI:SS]
            v = v.substr(8, 2) + v.substr(5, 2) + v.substr(0, 4) +
                (v.size() > 10 && v.substr(11) != "00:00:00" ? " " + v.substr(11) : "");
        r.emplace_back(ime, v);
    }
    return r;
}

} // namespace merjenje
