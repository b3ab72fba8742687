/*
 * Services shared by both the window and batch runs. These cover messages through kvs.ui, run
 * timing, the run journal file and its stderr echo, and the zevo_kvs table of runs and their
 * latest successful refreshes. They also rewrite schema prefixes in SQL, switch triggers with a
 * recovery record, and offer small string helpers. Most work on the TKVS context and reuse its
 * shared query objects (quDyn1, quSQL, quTemporary), so each call closes whatever such a query
 * held before.
 */
#include "storitve.h"
#include "zaklep.h"
#include "pot.h"

#include "kontekst.h"
#include "manifest.h"
#include "napaka.h"
#include "porocilo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTextStream>

int sporocilo(TKVS& kvs, const QString& besedilo, int tip, int gumbi, int pomoc) {
    return kvs.ui.sporocilo(besedilo, tip, gumbi, pomoc);
}

void infoMessage(TKVS& kvs, const QString& besedilo) {
    // Under automation the information window is skipped, not queued.
    if (!kvs.pAutomatika) kvs.ui.sporociloOkno(besedilo);
}

void uraStart(TKVS& kvs) {
    kvs.p_startniCas = QDateTime::currentDateTime();
}

int uraKonec(const TKVS& kvs) {
    // the time of day of the difference: whole days drop out, as do milliseconds
    const qint64 ms = kvs.p_startniCas.msecsTo(QDateTime::currentDateTime());
    const qint64 s = (ms / 1000) % 86400;
    return static_cast<int>(s < 0 ? s + 86400 : s);
}

QString potDnevnika(const TKVS& kvs) {
    // The file name is appended directly to currDirLog. In a multi-installation run each HOMA user
    // has a journal of its own.
    if (kvs.currMoreInstall)
        return kvs.currDirLog + QStringLiteral("KVS_") + kvs.currUserAsHoma +
               QStringLiteral(".LOG");
    return kvs.currDirLog + QStringLiteral("ZEVO_SYS.LOG");
}

QString povezavaVen(const QString& pot) {
    const QFileInfo i(pot);
    // A plain file or a missing path raises no objection.
    if (!i.isSymLink()) return {};
    // the folder the link leads into (its target may not exist yet)
    const QString kam = QFileInfo(QFileInfo(i.symLinkTarget()).absolutePath()).canonicalFilePath();
    // The link is accepted only when its target's folder is the link's own folder. A target folder
    // that does not exist yet gives an empty canonical path and is refused.
    const QString mapa = QFileInfo(i.absolutePath()).canonicalFilePath();
    if (!kam.isEmpty() && kam == mapa) return {};
    return QStringLiteral("%1 je simbolna povezava iz svoje mape (na %2): ne pišem vanjo.")
        .arg(pot, i.symLinkTarget());
}

void koncajPripravo(TKVS& kvs, const QString& imenik, const QStringList& datoteke) {
    const std::vector<TVnosManifesta> vnosi =
        manifestKoncaj(imenik, datoteke, kvs.osOracle.baza, kvs.currUser);
    // Entries with a negative count go neither into the report nor to stderr.
    if (kvs.p_porocilo)
        for (const TVnosManifesta& v : vnosi)
            if (v.zapisov >= 0) kvs.p_porocilo->pripravljeno(v.ime, v.zapisov);
    if (!kvs.p_paketno || kvs.p_tiho) return;
    QTextStream e(stderr);
    for (const TVnosManifesta& v : vnosi)
        if (v.zapisov >= 0)
            e << QDate::currentDate().toString(QStringLiteral("dd.MM.yy"))
              << "  PRIPRAVA: " << kvs.currUser << "  " << v.ime << "  " << v.zapisov << " vrstic"
              << Qt::endl;
}

bool dodajVDnevnik(TKVS& kvs, const QStringList& vrstice, bool sporociNapako) {
    const QString pot = potDnevnika(kvs);
    if (const QString n = povezavaVen(pot); !n.isEmpty()) {
        if (sporociNapako) kvs.ui.sporociloOkno(n);
        return false;
    }
    QFile f(pot);
    // created when missing, appended to otherwise
    bool ok = f.open(QIODevice::WriteOnly | QIODevice::Append);
    if (ok) {
        samoLastnik(f);
        // Each line is encoded in Windows-1250 and ended with CRLF. Once one write comes up short,
        // the && stops all further writes, and the file is still closed.
        QStringEncoder e("windows-1250");
        for (const QString& v : vrstice) {
            const QByteArray b = e.encode(v) + "\r\n";
            ok = ok && f.write(b) == b.size();
        }
        ok = ok && f.flush();
        f.close();
    }
    if (!ok && sporociNapako) kvs.ui.sporociloOkno(QStringLiteral("Napaka pri pisanju v: ") + pot);
    return ok;
}

void DajVLog(TKVS& kvs) {
    // a run whose journal could not be written did not report as it must: not a success
    if (!dodajVDnevnik(kvs, kvs.meDyn)) kvs.p_napakaTeka = true;
    // Batch runs echo the journal lines to stderr unless --tiho is set.
    if (kvs.p_paketno && !kvs.p_tiho) {
        QTextStream e(stderr);
        for (const QString& v : kvs.meDyn)
            e << v << Qt::endl;
    }
}

void shranivZEVOKVS(TKVS& kvs, const QString& vrsta, const QString& napaka) {
    // Without a readable zevo_kvs, as btConnectClick found, no run is logged.
    if (!kvs.p_kvsShrani) return;
    kvs.quDyn1.zapri();
    kvs.quDyn1.sqlPocisti();
    kvs.quDyn1.izbrisiSpremenljivke();
    // The to_char/to_date round trip cuts off the seconds, so the logged time is the database
    // clock to the minute.
    kvs.quDyn1.sqlDodaj(QStringLiteral("select to_date(to_char(sysdate,'DD.MM.YYYY "
                                       "HH24:MI'),'DD.MM.YYYY HH24:MI') datum from dual  "));
    kvs.quDyn1.odpri();
    const QDateTime datum = kvs.quDyn1.polje(QStringLiteral("datum")).datum();
    kvs.quDyn1.zapri();
    TPoizvedba& q = kvs.quUpdateZevo_kvs;
    // The insert is built and its variables declared only on first use, then reused for each later
    // call.
    if (q.sql().isEmpty()) {
        q.sqlDodaj(QStringLiteral("insert into zevo_util.zevo_kvs"));
        q.sqlDodaj(QStringLiteral("(datumkvs,user_kvs,vrstakvs,napakekvs,izvajakvs)"));
        q.sqlDodaj(QStringLiteral("values"));
        q.sqlDodaj(QStringLiteral("(:datumkvs,:user_kvs,:vrstakvs,:napakekvs,:izvajakvs)"));
        q.deklariraj(QStringLiteral("datumkvs"), TTipSpremenljivke::Datum);
        q.deklariraj(QStringLiteral("user_kvs"), TTipSpremenljivke::Niz);
        q.deklariraj(QStringLiteral("vrstakvs"), TTipSpremenljivke::Niz);
        q.deklariraj(QStringLiteral("napakekvs"), TTipSpremenljivke::Niz);
        q.deklariraj(QStringLiteral("izvajakvs"), TTipSpremenljivke::Celo);
    }
    q.nastavi(QStringLiteral("datumkvs"), datum);
    q.nastavi(QStringLiteral("user_kvs"), kvs.currUser);
    q.nastavi(QStringLiteral("vrstakvs"), vrsta);
    q.nastavi(QStringLiteral("napakekvs"), napaka);
    // izvajakvs gets the seconds since uraStart, as uraKonec counts them.
    q.nastavi(QStringLiteral("izvajakvs"), uraKonec(kvs));
    q.izvedi();
    // The commit covers everything pending on the osOracle session, not only this row.
    kvs.osOracle.commit();
}

void preberiZadnjeOsvezitve(TKVS& kvs) {
    if (!kvs.p_kvsShrani) return;
    TPoizvedba& q = kvs.quDyn1;
    q.zapri();
    q.izbrisiSpremenljivke();
    // For each kind, the query returns the row at that kind's latest error-free run
    // (napakekvs='N').
    q.sqlNastavi(QStringLiteral(
        "select vrstakvs,to_char(datumkvs,'DD.MM.YYYY HH24:MI') datumkvs  from zevo_util.zevo_kvs "
        "vrs  where vrstaKvs in "
        "(select vrstaKvs from zevo_util.zevo_kvs group by vrstakvs)        and datumkvs=(select "
        "max(datumkvs) from "
        "zevo_util.zevo_kvs where vrstakvs=vrs.vrstaKvs            and napakekvs='N')"));
    q.odpri();
    for (; !q.eof(); q.naslednja()) {
        if (kvs.p_refrZadnji >= TKVS::MaxNamestitev) {
            // A full list stops loading; kinds not loaded get "1.1.1900" and are carried whole.
            kvs.ui.sporociloOkno(QStringLiteral("Seznam zadnjih osvežitev je poln (%1 vrst); "
                                                "ostale vrste se prenesejo v celoti.")
                                     .arg(TKVS::MaxNamestitev));
            break;
        }
        // Slots are filled from index 1, matching the 1-based search in najdizadnjiRefresh.
        const int n = ++kvs.p_refrZadnji;
        kvs.p_aRefrZadnji[static_cast<size_t>(n)] = {q.polje(QStringLiteral("vrstaKvs")).tekst(),
                                                     q.polje(QStringLiteral("datumKvs")).tekst()};
    }
    q.zapri();
}

QString najdizadnjiRefresh(const TKVS& kvs, const QString& vrsta) {
    // A kind not loaded gets the 1900 date, so its data counts as never refreshed.
    for (int i = 1; i <= kvs.p_refrZadnji; ++i)
        if (kvs.p_aRefrZadnji[static_cast<size_t>(i)].vrsta == vrsta)
            return kvs.p_aRefrZadnji[static_cast<size_t>(i)].datum;
    return QStringLiteral("1.1.1900");
}

void pokaziRezultat(TKVS& kvs, const QString& datoteka) {
    QFile f(datoteka);
    // A file that cannot be opened gets the same "too large" message as one over 64 MiB.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 64 * 1024 * 1024) {
        kvs.ui.sporociloOkno(QStringLiteral("Prevelik File:") + datoteka +
                             QStringLiteral(" !   Preglej z navadnim editorjem!"));
        return;
    }
    f.close();
    kvs.ui.pregledRezultata(datoteka);
}

QString zamenjave(const TKVS& kvs, const QString& niz, const QString& tip) {
    // Only SQL text is rewritten. Both prefixes are matched in any case.
    if (tip != QLatin1String("SQL")) return niz;
    QString s = zamenjajNiz(niz, QStringLiteral("HOMA."), kvs.currUserAsHoma + u'.');
    return zamenjajNiz(s, QStringLiteral("RARERI."), kvs.currUserAsRareri + u'.');
}

QString zamenjajNiz(const QString& besediloVhod, const QString& predpona,
                    const QString& zamenjava) {
    // A prefix is replaced only after one of these characters, or at the very start. Example: with
    // HOMA. and X., "select * from homa.t, myhoma.u" becomes "select * from X.t, myhoma.u",
    // because 'y' is not allowed before it.
    static const QString dovoljeni = QStringLiteral("*. (=,<>");
    const QString P = predpona.toUpper();
    const qsizetype n = P.size();
    QString rezultat;
    QString besedilo = besediloVhod;
    for (;;) {
        const qsizetype a = besedilo.toUpper().indexOf(P);
        if (a < 0 || n == 0) {
            rezultat += besedilo;
            return rezultat;
        }
        // the mark "#" stands before the start of the (remaining) text, and allows nothing
        const QChar pred = a == 0 ? u'#' : besedilo[a - 1];
        if (dovoljeni.contains(pred))
            rezultat += besedilo.left(a) + zamenjava;
        else
            rezultat += besedilo.left(a + n);
        // Scanning goes on after the matched prefix, so an inserted replacement is never scanned
        // again.
        besedilo = besedilo.mid(a + n, 900000);
    }
}

// The tables whose triggers a run switched off, recorded and committed before the switch and
// removed after it is undone: what a killed run leaves there, the next run switches on again.
void zapisiIzklop(TKVS& kvs, const QString& lastnik, const QString& tabela, bool izklop) {
    // The record has its own query and is committed at once, so a later rollback of the run's work
    // does not remove it.
    try {
        TPoizvedba q(&kvs.osOracle);
        q.sqlNastavi(izklop ? QStringLiteral("insert into zevo_util.kvs_prozilci "
                                             "(lastnik,tabela,izklopljeno) values "
                                             "(:lastnik,:tabela,sysdate)")
                            : QStringLiteral("delete from zevo_util.kvs_prozilci where "
                                             "lastnik=:lastnik and tabela=:tabela"));
        q.nastavi(QStringLiteral("lastnik"), lastnik.toUpper());
        q.nastavi(QStringLiteral("tabela"), tabela.toUpper());
        q.izvedi();
        kvs.osOracle.commit();
    } catch (const EBazaNapaka& e) {
        // an installation without the table: the switch still happens, unrecorded
        dodajVDnevnik(
            kvs, {QStringLiteral("Izklopa prožilcev ni mogoče zapisati: ") + e.sporocilo()}, false);
    }
}

void obnoviProzilce(TKVS& kvs) {
    if (!kvs.osOracle.odprta()) return;
    // a record belongs to a run: while that run still holds the installation, its triggers are
    // its own business (only a killed run's are switched on)
    if (zaklepDrziTek(kvs, kvs.currUser)) return;
    QStringList tabele;
    try {
        TPoizvedba q(&kvs.osOracle);
        q.sqlNastavi(QStringLiteral("select tabela from zevo_util.kvs_prozilci where "
                                    "lastnik=:lastnik order by izklopljeno"));
        q.nastavi(QStringLiteral("lastnik"), kvs.currUser.toUpper());
        for (q.odpri(); !q.eof(); q.naslednja())
            tabele << q.tekst(0);
    } catch (const EBazaNapaka&) {
        return; // no record table: nothing recorded
    }
    // A table that cannot be switched on is logged and skipped. Its record stays, because
    // preklopiProzilce deletes it only after every alter succeeds, so the next run tries again.
    for (const QString& t : tabele) {
        try {
            preklopiProzilce(kvs, kvs.currUser, t, {}, QStringLiteral("ENABLE"));
        } catch (const EBazaNapaka& e) {
            dodajVDnevnik(kvs,
                          {QStringLiteral("Prožilcev tabele %1 ni mogoče vklopiti: %2")
                               .arg(t, e.sporocilo())},
                          false);
            continue;
        }
        dodajVDnevnik(kvs,
                      {QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) +
                       QStringLiteral("  Prožilci tabele %1.%2, ki jih je izklopil prekinjen tek, "
                                      "so spet vklopljeni.")
                           .arg(kvs.currUser.toUpper(), t)},
                      false);
    }
}

void preklopiProzilce(TKVS& kvs, const QString& lastnik, const QString& tabela,
                      const QStringList& prozilci, const QString& stanje) {
    // Any state other than DISABLE, in any case, switches the triggers on.
    const bool izklop = stanje.compare(QLatin1String("DISABLE"), Qt::CaseInsensitive) == 0;
    // The record is written before the first alter, so a run killed mid-switch still leaves it
    // behind.
    if (izklop) zapisiIzklop(kvs, lastnik, tabela, true);
    QStringList imena = prozilci;
    // An empty list means every trigger the table has in dba_triggers.
    if (imena.isEmpty()) {
        TPoizvedba q(&kvs.osOracle);
        // owner and table are bound, not pasted into the text
        q.sqlNastavi(QStringLiteral("select trigger_name from dba_triggers where "
                                    "table_owner=:lastnik and table_name=:tabela"));
        q.nastavi(QStringLiteral("lastnik"), lastnik.toUpper());
        q.nastavi(QStringLiteral("tabela"), tabela.toUpper());
        for (q.odpri(); !q.eof(); q.naslednja())
            imena << q.polje(QStringLiteral("trigger_name")).tekst();
        q.zapri();
    }
    TPoizvedba q(&kvs.osOracle);
    for (const QString& ime : imena) {
        // owner and name as quoted identifiers: neither can carry anything into the statement
        const auto navedeno = [](const QString& v) {
            return u'"' + QString(v).replace(u'"', QLatin1String("\"\"")) + u'"';
        };
        q.sqlNastavi(QStringLiteral("alter trigger ") + navedeno(lastnik.toUpper()) + u'.' +
                     navedeno(ime.toUpper()) + u' ' + (izklop ? "DISABLE" : "ENABLE"));
        q.izvedi();
    }
    // An alter that throws skips this delete, so the record stays for obnoviProzilce.
    if (!izklop) zapisiIzklop(kvs, lastnik, tabela, false);
}

void preklopiTrigerje(TKVS& kvs, const QString& lastnik, const QString& tabela,
                      const QString& stanje) {
    // Without replication, in the run or the installation, triggers are left alone.
    if (!kvs.p_replikacija && !kvs.currReplikacija) return;
    preklopiProzilce(kvs, lastnik, tabela, {}, stanje);
}

void mmActivateLargeRBClick(TKVS& kvs) {
    if (kvs.p_prenosTece) return; // it commits on the running transfer's session
    // A checked item sends OFFLINE and an unchecked one ONLINE. The check mark flips only after
    // the call succeeds.
    const QString stanje =
        kvs.mmActivateLargeRBChecked ? QStringLiteral("OFFLINE") : QStringLiteral("ONLINE");
    TPoizvedba& q = kvs.quTemporary;
    try {
        q.zapri();
        q.izbrisiSpremenljivke();
        q.sqlPocisti();
        q.sqlDodaj(QStringLiteral("begin"));
        q.sqlDodaj(QStringLiteral(
            "zevo_util.activateLARGERB(:ime,:stanje);")); // the setting's name is bound
        q.sqlDodaj(QStringLiteral("end;"));
        q.nastavi(QStringLiteral("ime"), kvs.currLargeRBName);
        q.nastavi(QStringLiteral("stanje"), stanje);
        q.izvedi();
    } catch (const std::exception&) {
        kvs.ui.sporociloOkno(QStringLiteral("ERROR ON PUTING LARGE RB ") + stanje);
        return;
    }
    kvs.mmActivateLargeRBChecked = !kvs.mmActivateLargeRBChecked;
    // With declRunParam set, the confirmation window is skipped.
    if (!kvs.declRunParam) kvs.ui.sporociloOkno(QStringLiteral("LARGE RB is ") + stanje);
}

void izvediSQL(TKVS& kvs, const QString& besedilo) {
    TPoizvedba& q = kvs.quSQL;
    q.zapri();
    q.izbrisiSpremenljivke();
    q.sqlNastavi(besedilo);
    try {
        // A database error is shown and not rethrown; other exceptions reach the caller.
        q.izvedi();
    } catch (const EBazaNapaka& e) {
        kvs.ui.sporociloOkno(e.sporocilo());
    }
}

QString vzemiPostavko(QString& seznam) {
    // Example: "a, b,c" returns "a" and leaves " b,c". Without a comma the whole trimmed rest is
    // returned and the list is emptied.
    const qsizetype z = seznam.indexOf(u',');
    if (z < 0) {
        const QString r = seznam.trimmed();
        seznam.clear();
        return r;
    }
    const QString r = seznam.left(z).trimmed();
    seznam = seznam.mid(z + 1); // a list of any length is read whole
    return r;
}

QString stevecAliNic(const QString& besedilo) {
    return besedilo.isEmpty() ? QStringLiteral("0") : besedilo;
}

QString odstraniVse(const QString& kaj, const QString& iz) {
    if (kaj.isEmpty()) return iz;
    QString r = iz;
    // Each search starts again from the beginning, so occurrences formed by a removal go too:
    // removing "ab" from "aabb" gives "ab", then "".
    for (qsizetype i; (i = r.indexOf(kaj)) >= 0;)
        r.remove(i, kaj.size());
    return r;
}
