// Run services: timing, journal, run registry, statement utilities, the message dialog's
// buttons, the long-text store, transfer tables on the run context.
#include "dolgobesedilo.h"
#include "pomoc_app.h"
#include "tek.h"
#include "rezultat.h"
#include "storitve.h"
#include "tabele.h"

#include <QFileInfo>

namespace {

class Storitve : public KontekstTest {
protected:
    // Each test starts from a live context: the form state is created, the context's own Oracle
    // session is opened as HOMA on DEMO, and registry writes are enabled, so the services below
    // run against a connected installation.
    void SetUp() override {
        KontekstTest::SetUp();
        kvs->FormCreate({});
        kvs->osOracle.uporabnik = QStringLiteral("HOMA");
        kvs->osOracle.geslo = QString::fromLatin1(geslo);
        kvs->osOracle.baza = QStringLiteral("DEMO");
        kvs->osOracle.odpri();
        kvs->currUser = QStringLiteral("HOMA");
        kvs->p_kvsShrani = true;
    }
};

TEST_F(Storitve, UraInRegisterOsvezitev) {
    // 3723 seconds back is 1 h 2 min 3 s, and uraKonec is expected to give back the whole 3723
    // elapsed seconds.
    kvs->p_startniCas = QDateTime::currentDateTime().addSecs(-3723);
    EXPECT_EQ(uraKonec(*kvs), 3723);
    // A day and 5 seconds back gives 5, so the elapsed time is counted within one day: 86400 + 5
    // leaves 5.
    kvs->p_startniCas = QDateTime::currentDateTime().addSecs(-(86400 + 5)); // whole days drop out
    EXPECT_EQ(uraKonec(*kvs), 5);

    // uraStart fixes the run's start. The two registry writes that follow then share one datumkvs
    // (counted once by distinct), and its seconds read 00.
    uraStart(*kvs);
    shranivZEVOKVS(*kvs, QStringLiteral("SKS"), QStringLiteral("N"));
    shranivZEVOKVS(*kvs, QStringLiteral("SKS"), QStringLiteral("N"));
    EXPECT_EQ(ena(QStringLiteral("select count(distinct datumkvs) from zevo_util.zevo_kvs")),
              QStringLiteral("1"));
    EXPECT_EQ(ena(QStringLiteral("select to_char(datumkvs,'SS') from zevo_util.zevo_kvs")),
              QStringLiteral("00")); // whole minutes
    // only errors for a kind: not in the list
    for (const char* v : {"OBR", "OBR"})
        shranivZEVOKVS(*kvs, QLatin1String(v), QStringLiteral("D"));
    // Two hand-made KA011NHC rows: an earlier one flagged N and a later one flagged D. The lookup
    // is expected to return the earlier N time, so a newer row with errors does not count as a
    // refresh.
    izvedi(QStringLiteral(
        "insert into zevo_util.zevo_kvs (datumkvs,user_kvs,vrstakvs,napakekvs,izvajakvs) values "
        "(to_date('01.02.2024 10:30','DD.MM.YYYY HH24:MI'),'X','KA011NHC','N',1)"));
    izvedi(QStringLiteral(
        "insert into zevo_util.zevo_kvs (datumkvs,user_kvs,vrstakvs,napakekvs,izvajakvs) values "
        "(to_date('01.03.2024 11:00','DD.MM.YYYY HH24:MI'),'X','KA011NHC','D',1)"));
    // The rows went in through seja, a session apart from kvs->osOracle, so they are committed
    // before the context loads them.
    seja->commit();
    preberiZadnjeOsvezitve(*kvs);
    EXPECT_EQ(najdizadnjiRefresh(*kvs, QStringLiteral("KA011NHC")),
              QStringLiteral("01.02.2024 10:30"));
    // OBR has only D rows, so its lookup falls back to the 1.1.1900 value. The lowercase kind
    // below gets the same value, so kinds are matched with case.
    EXPECT_EQ(najdizadnjiRefresh(*kvs, QStringLiteral("OBR")), QStringLiteral("1.1.1900"));
    EXPECT_EQ(najdizadnjiRefresh(*kvs, QStringLiteral("ka011nhc")),
              QStringLiteral("1.1.1900")); // exact kind
    // p_refrZadnji counts the loaded entries. Doubling after a second load shows the list is not
    // emptied before loading.
    const int n = kvs->p_refrZadnji;
    preberiZadnjeOsvezitve(*kvs); // a second load appends
    EXPECT_EQ(kvs->p_refrZadnji, 2 * n);
    // without the registry nothing is recorded
    kvs->p_kvsShrani = false;
    shranivZEVOKVS(*kvs, QStringLiteral("GRUPE"), QStringLiteral("N"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from zevo_util.zevo_kvs where vrstakvs='GRUPE'")),
              QStringLiteral("0"));
}

TEST_F(Storitve, Dnevnik) {
    // The default journal is ZEVO_SYS.LOG in the journal folder. With currMoreInstall set, the
    // name becomes KVS_ followed by currUserAsHoma.
    EXPECT_EQ(potDnevnika(*kvs), pot(QStringLiteral("dnevnik/ZEVO_SYS.LOG")));
    kvs->currMoreInstall = true;
    kvs->currUserAsHoma = QStringLiteral("HOMA1");
    EXPECT_EQ(potDnevnika(*kvs), pot(QStringLiteral("dnevnik/KVS_HOMA1.LOG")));
    // With no lines queued, DajVLog still creates the journal, empty.
    kvs->meDyn.clear();
    DajVLog(*kvs);
    EXPECT_TRUE(QFileInfo::exists(potDnevnika(*kvs)));
    EXPECT_EQ(QFileInfo(potDnevnika(*kvs)).size(), 0);
    // Each queued line is written with a CR LF ending. č is stored as the single byte 0xE8,
    // matching the windows-1250 decoding the lock tests use. The second call appends, it does not
    // overwrite.
    kvs->meDyn = QStringList{QStringLiteral("vrstica č"), QStringLiteral("druga")};
    DajVLog(*kvs);
    DajVLog(*kvs);
    QFile f(potDnevnika(*kvs));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("vrstica \xe8\r\ndruga\r\nvrstica \xe8\r\ndruga\r\n"));
    // A journal folder that does not exist is reported in a message naming the full path, not
    // raised.
    kvs->currDirLog = pot(QStringLiteral("ni_mape/"));
    DajVLog(*kvs);
    EXPECT_EQ(ui.okna.last(), QStringLiteral("Napaka pri pisanju v: ") +
                                  pot(QStringLiteral("ni_mape/KVS_HOMA1.LOG")));

    // a journal or result file that is a link out of its folder is not written through
    kvs->currDirLog = pot(QStringLiteral("dnevnik/"));
    const QString zunaj = pot(QStringLiteral("zunaj.txt"));
    ASSERT_TRUE(QFile::remove(potDnevnika(*kvs)));
    // The journal is replaced by a link to a file outside its folder. DajVLog must neither create
    // the target nor write through it, and its message mentions the symbolic link.
    ASSERT_TRUE(QFile::link(zunaj, potDnevnika(*kvs)));
    DajVLog(*kvs);
    EXPECT_FALSE(QFileInfo::exists(zunaj));
    EXPECT_TRUE(ui.okna.last().contains(QStringLiteral("simbolna povezava"))) << ui.okna.last();
    const QString rez = pot(QStringLiteral("dnevnik/R.rez"));
    ASSERT_TRUE(QFile::link(zunaj, rez));
    // Constructing a result file over such a link raises EKVSNapaka instead of creating the
    // outside file.
    EXPECT_THROW(TRezultat{rez}, EKVSNapaka);
    EXPECT_FALSE(QFileInfo::exists(zunaj));
    // a link within the folder is written as before
    ASSERT_TRUE(QFile::remove(potDnevnika(*kvs)));
    // The link target is relative, so it resolves inside dnevnik/. Writing goes through and
    // creates drugi.log there.
    ASSERT_TRUE(QFile::link(QStringLiteral("drugi.log"), potDnevnika(*kvs)));
    DajVLog(*kvs);
    EXPECT_TRUE(QFileInfo::exists(pot(QStringLiteral("dnevnik/drugi.log"))));
}

// zamenjave rewrites lowercase homa. and rareri. prefixes to the context's currUserAsHoma and
// currUserAsRareri. It replaces them after a space, "(", ",", "=" or "<". It keeps them at the
// very start, after a letter (XHOMA), after a line break and directly after a prefix it has just
// replaced.
TEST(Zamenjave, Predpone) {
    struct {
        const char* besedilo;
        const char* rezultat;
    } primeri[] = {
        {"select * from homa.ka000hed where x=1", "select * from HOMA2.ka000hed where x=1"},
        {"HOMA.KA000HED", "HOMA.KA000HED"}, // at the very start: kept
        {"select x from (homa.a),homa.b", "select x from (HOMA2.a),HOMA2.b"},
        {"select * from XHOMA.Y", "select * from XHOMA.Y"},
        {"x=homa.getSequence('A') and y<rareri.z", "x=HOMA2.getSequence('A') and y<RARERI2.z"},
        {"select\nhoma.a from homa.homa.b",
         "select\nhoma.a from HOMA2.homa.b"}, // after a line break, and right after a replaced
                                              // prefix
    };
    // No database is needed here: a context over the test UI is enough for these string utilities.
    TUIStoritveTest ui;
    TKVS kvs(ui);
    kvs.currUserAsHoma = QStringLiteral("HOMA2");
    kvs.currUserAsRareri = QStringLiteral("RARERI2");
    for (const auto& p : primeri)
        EXPECT_EQ(zamenjave(kvs, QString::fromLatin1(p.besedilo)), QLatin1String(p.rezultat))
            << p.besedilo;
    // Removing "ab" from "aabb" leaves "ab", which is removed again, giving an empty result.
    // Removal is repeated until nothing matches. An empty pattern leaves the text unchanged.
    EXPECT_EQ(odstraniVse(QStringLiteral("ab"), QStringLiteral("aabb")), QString());
    EXPECT_EQ(odstraniVse(QString(), QStringLiteral("aabb")), QStringLiteral("aabb"));
    EXPECT_EQ(odstraniVse(QStringLiteral("."), QStringLiteral("01.02.2024")),
              QStringLiteral("01022024"));
    // An empty counter becomes "0"; any other text is returned unchanged.
    EXPECT_EQ(stevecAliNic(QString()), QStringLiteral("0"));
    EXPECT_EQ(stevecAliNic(QStringLiteral("5")), QStringLiteral("5"));
    // For Da|Ne, Enter gives Da and Esc gives Ne. OK is the default over Preklici and Da. Esc with
    // OK|Prezri gives Prezri. Ponovi is the default over Prekini.
    EXPECT_EQ(gumb::privzetRezultat(gumb::Da | gumb::Ne), gumb::rDa);
    EXPECT_EQ(gumb::rezultatEsc(gumb::Da | gumb::Ne), gumb::rNe);
    EXPECT_EQ(gumb::privzetRezultat(gumb::OK | gumb::Preklici | gumb::Da), gumb::rOK);
    EXPECT_EQ(gumb::rezultatEsc(gumb::OK | gumb::Prezri), gumb::rPrezri);
    EXPECT_EQ(gumb::privzetRezultat(gumb::Ponovi | gumb::Prekini), gumb::rPonovi);
}

TEST_F(Storitve, ProzilciLargeRBInIzvediInStej) {
    // The trigger is disabled first so that an enable done by preklopiTrigerje can be seen in
    // dba_triggers.
    izvedi(QStringLiteral("alter trigger homa.BTKA061GRP disable"));
    // outside replication nothing is switched
    preklopiTrigerje(*kvs, QStringLiteral("HOMA"), QStringLiteral("KA061GRP"),
                     QStringLiteral("ENABLE"));
    EXPECT_EQ(
        ena(QStringLiteral(
            "select status from dba_triggers where trigger_name='BTKA061GRP' and owner='HOMA'")),
        QStringLiteral("DISABLED"));
    kvs->p_replikacija = true;
    preklopiTrigerje(*kvs, QStringLiteral("HOMA"), QStringLiteral("KA061GRP"),
                     QStringLiteral("ENABLE"));
    EXPECT_EQ(
        ena(QStringLiteral(
            "select status from dba_triggers where trigger_name='BTKA061GRP' and owner='HOMA'")),
        QStringLiteral("ENABLED"));
    // The owner carries an injected condition. Zero disabled triggers across the whole
    // installation show it matched no owner and left BTKA061GRP enabled.
    preklopiTrigerje(*kvs, QStringLiteral("HOMA' or '1'='1"), QStringLiteral("KA061GRP"),
                     QStringLiteral("DISABLE")); // bound
    EXPECT_EQ(ena(QStringLiteral("select count(*) from dba_triggers where status='DISABLED'")),
              QStringLiteral("0"));

    // "LargeRB ON" twice: ONLINE, then OFFLINE, with the check mark following
    mmActivateLargeRBClick(*kvs);
    EXPECT_TRUE(kvs->mmActivateLargeRBChecked);
    mmActivateLargeRBClick(*kvs);
    EXPECT_FALSE(kvs->mmActivateLargeRBChecked);
    EXPECT_EQ(ui.okna, (QStringList{QStringLiteral("LARGE RB is ONLINE"),
                                    QStringLiteral("LARGE RB is OFFLINE")}));

    // the frame's write step: counts, asks, lists the failure; "&Ne" stops the run; a success
    // is committed; a check-only run writes nothing
    TPoizvedba q(&kvs->osOracle);
    // Key 1 already exists in kr031org, as the ORA-00001 expected below shows, so every write of
    // this statement fails.
    q.sqlNastavi(QStringLiteral(
        "insert into homa.kr031org (sifra031,code_031,stat_031) values (1,'X','1')"));
    QString napak;
    QStringList seznam;
    {
        // The run updates the napak counter through the given pointer. obNapaki collects each
        // failure as description, colon, error text.
        TTek tek(*kvs, {&napak}, 0);
        tek.obNapaki([&](const QString& o, const QString& r) { seznam << o + u':' + r; });
        const auto opis = [] { return QStringLiteral("ODDELKI"); };
        // The queued answers: the first failure gets Da, so the run goes on (tece stays true); the
        // second gets Ne, so the run stops.
        ui.odgovori = {gumb::rDa, gumb::rNe};
        EXPECT_FALSE(tek.zapisi(q, -1, opis));
        EXPECT_TRUE(tek.tece());
        EXPECT_FALSE(tek.zapisi(q, -1, opis));
        EXPECT_FALSE(tek.tece());
        // osveziStevce copies the failure count into napak: two failed writes give "2".
        tek.osveziStevce();
        EXPECT_EQ(napak, QStringLiteral("2"));
        ASSERT_EQ(seznam.size(), 2);
        EXPECT_TRUE(seznam[0].startsWith(QStringLiteral("ODDELKI:ORA-00001"))) << seznam[0];
        q.sqlNastavi(QStringLiteral(
            "insert into homa.kr031org (sifra031,code_031,stat_031) values (99,'X','1')"));
        EXPECT_TRUE(tek.zapisi(q, -1, opis));
    }
    // Key 99 is seen from seja, a different session, after the run ends, so the successful write
    // was committed.
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.kr031org where sifra031=99")),
              QStringLiteral("1")); // committed
    {
        TTek tek(*kvs, {&napak}, 0);
        // In a check-only run, zapisi and izvediStavek both report success, yet key 98 is not in
        // the table afterwards.
        tek.samoPreverjanje(true);
        q.sqlNastavi(QStringLiteral(
            "insert into homa.kr031org (sifra031,code_031,stat_031) values (98,'X','1')"));
        EXPECT_TRUE(tek.zapisi(q, -1, [] { return QString(); }));
        EXPECT_TRUE(tek.izvediStavek(q, [] { return QString(); }));
    }
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.kr031org where sifra031=98")),
              QStringLiteral("0"));
    // izvediSQL shows the Oracle error for a missing trigger as a message and does not raise it.
    izvediSQL(*kvs, QStringLiteral("alter trigger homa.NI_GA disable"));
    EXPECT_TRUE(ui.okna.last().startsWith(QStringLiteral("ORA-04080")));
}

TEST_F(Storitve, DolgaBesedila) {
    const QString k = QStringLiteral("KA011NHCINFO_011ST00001");
    // For memo fields, 8 characters stay in place. The 9-character text is moved to the store, and
    // the field gets the MEMOSAVE marker.
    EXPECT_EQ(ShraniLongText(*kvs, k, QStringLiteral("12345678"), xbfMemo),
              QStringLiteral("12345678"));
    EXPECT_EQ(ShraniLongText(*kvs, k, QStringLiteral("123456789"), xbfMemo),
              QStringLiteral("MEMOSAVE"));
    // Reading with the lowercased key finds the entry, so keys are matched without case.
    EXPECT_EQ(PreberiLongText(*kvs, k.toLower(), QStringLiteral("MEMOSAVE"), xbfMemo),
              QStringLiteral("123456789"));
    // A short text under a key that already has a stored entry drops that entry, so reading the
    // marker afterwards gives an empty string.
    EXPECT_EQ(ShraniLongText(*kvs, k, QStringLiteral("kratko"), xbfMemo),
              QStringLiteral("kratko")); // removes the entry
    EXPECT_EQ(PreberiLongText(*kvs, k, QStringLiteral("MEMOSAVE"), xbfMemo), QString());
    // Character fields hold 255 characters in place. At 256 the text is stored, and the
    // MEMO_SAVEDINFILE marker is returned.
    EXPECT_EQ(ShraniLongText(*kvs, k, QString(255, u'x'), xbfChar), QString(255, u'x'));
    EXPECT_EQ(ShraniLongText(*kvs, k, QString(256, u'č'), xbfChar),
              QStringLiteral("MEMO_SAVEDINFILE"));
    EXPECT_EQ(PreberiLongText(*kvs, k, QStringLiteral("MEMO_SAVEDINFILE"), xbfChar),
              QString(256, u'č'));
    // Only the exact marker is resolved: with a trailing space the value comes back as given.
    EXPECT_EQ(PreberiLongText(*kvs, k, QStringLiteral("MEMO_SAVEDINFILE "), xbfChar),
              QStringLiteral("MEMO_SAVEDINFILE "));
    // Number fields never use the store; even 300 characters come back unchanged.
    EXPECT_EQ(ShraniLongText(*kvs, k, QString(300, u'x'), xbfNumber), QString(300, u'x'));
    EXPECT_EQ(kodirajBase64(QStringLiteral("abc")), QStringLiteral("YWJj"));
    EXPECT_EQ(dekodirajBase64(QStringLiteral("YWJj")), QStringLiteral("abc"));
    // "YW" decodes alone to "a" and "Jj" alone to "&". Joining the lines would have given "abc".
    EXPECT_EQ(dekodirajBase64(QStringLiteral("YW\nJj")),
              QStringLiteral("a&")); // each line on its own
    // The space and "*" are skipped, and nothing after "=" is decoded, so the result is the same
    // "abc".
    EXPECT_EQ(dekodirajBase64(QStringLiteral("Y W*Jj=ZZ")), QStringLiteral("abc"));

    // many keys, a key with "=" and č: saved once and loaded back unchanged
    QStringList kljuci;
    for (int i = 0; i < 2000; ++i) {
        // i % 7 repeats the prefix, but i keeps each of the 2000 keys distinct. Each value is more
        // than 8 characters, so every one is stored.
        const QString kl = QStringLiteral("T%1=čš%2").arg(i % 7).arg(i);
        kljuci << kl;
        ShraniLongText(*kvs, kl, QStringLiteral("vrednost %1 ").arg(i).repeated(3), xbfMemo);
    }
    // SaveFileStringList writes the in-memory list, except for empty strings. An empty string is
    // the hole left by the entry removed above.
    SaveFileStringList(*kvs);
    QStringList shranjeno = *kvs->FFileStringList;
    shranjeno.removeAll(QString()); // the hole a removed key left is not written
    // A second context over the same save folder loads exactly what was written. Every 97th key is
    // then read back through it.
    TKVS drugi(ui);
    drugi.currSaveDir = kvs->currSaveDir;
    EXPECT_EQ(GetFileStringList(drugi), shranjeno);
    for (int i = 0; i < 2000; i += 97)
        EXPECT_EQ(PreberiLongText(drugi, kljuci[i], QStringLiteral("MEMOSAVE"), xbfMemo),
                  QStringLiteral("vrednost %1 ").arg(i).repeated(3));
    // a changed store that cannot be written raises, and the old file stays whole
    ShraniLongText(drugi, QStringLiteral("NOV"), QStringLiteral("x").repeated(300), xbfChar);
    drugi.currSaveDir = pot(QStringLiteral("ni_mape/"));
    EXPECT_THROW(SaveFileStringList(drugi), EKVSNapaka);
}

TEST_F(Storitve, TabeleNaKontekstu) {
    kvs->currSaveDir = pot(QStringLiteral("prenos/"));
    // Opening a missing table returns false and shows a message naming it.
    EXPECT_FALSE(odpriDBF(*kvs, kvs->taDBF1, QStringLiteral("NI.DBF")));
    EXPECT_EQ(ui.okna.last(), QStringLiteral("NE MOREM ODPRETI tabele: NI.DBF"));
    // Each description gives name, type, length and decimals. The M field makes kreirajDBF also
    // create the .DBT memo file checked below.
    std::vector<tipDBFStruktura> opisi{{QStringLiteral("POPRAVI"), QStringLiteral("C"), 1, 0},
                                       {QStringLiteral("SIFRA"), QStringLiteral("C"), 10, 0},
                                       {QStringLiteral("TEKST"), QStringLiteral("M"), 10, 0},
                                       {QStringLiteral("ODVEC"), QStringLiteral("C"), 5, 0}};
    ASSERT_TRUE(kreirajDBF(*kvs, kvs->currSaveDir + QStringLiteral("NOVA.DBF"), opisi, 3));
    EXPECT_TRUE(QFileInfo::exists(pot(QStringLiteral("prenos/NOVA.DBT"))));
    // The table is opened by its lowercase name and indexed on SIFRA.
    ASSERT_TRUE(odpriDBF(*kvs, kvs->taDBF2, QStringLiteral("nova.dbf"), QStringLiteral("SIFRA")));
    EXPECT_EQ(kvs->taDBF2.GetFieldNumberFromName(QStringLiteral("ODVEC")), 0);
    // Indexing on a field the table lacks fails, and the message names both the table and the
    // field.
    EXPECT_FALSE(
        odpriDBF(*kvs, kvs->taDBF2, QStringLiteral("nova.dbf"), QStringLiteral("NI_POLJA")));
    EXPECT_EQ(ui.okna.last(), QStringLiteral("NE MOREM KREIRATI indeksa: nova.dbf (NI_POLJA)"));
    EXPECT_FALSE(kreirajDBF(*kvs, pot(QStringLiteral("ni_mape/X.DBF")), opisi, 2));
    EXPECT_EQ(ui.okna.last(),
              QStringLiteral("Neuspešno kreiranje tabele:") + pot(QStringLiteral("ni_mape/X.DBF")));
    // the result viewer, and its fallback
    pokaziRezultat(*kvs, pot(QStringLiteral("prenos/NOVA.DBF")));
    EXPECT_EQ(ui.okna.last(), QStringLiteral("PREGLED:") + pot(QStringLiteral("prenos/NOVA.DBF")));
    pokaziRezultat(*kvs, pot(QStringLiteral("ni.rez")));
    EXPECT_EQ(ui.okna.last(), QStringLiteral("Prevelik File:") + pot(QStringLiteral("ni.rez")) +
                                  QStringLiteral(" !   Preglej z navadnim editorjem!"));
}

} // namespace
