/*
 * Keeps long field texts outside their fields. A value at or above its type's limit is stored
 * Base64-encoded under its key in ZEVOMEMO.txt in the transfer directory, and the field gets a
 * marker in its place. The file is read once, when first needed, into kvs.FFileStringList, with an
 * index of upper-cased keys to line positions in FFileIndeks. Changes touch only that list and
 * index until SaveFileStringList writes it back. It writes only when something changed, and the
 * manifest is opened on the first change and closed after the write.
 */
#include "dolgobesedilo.h"
#include "pot.h"

#include "kontekst.h"
#include "manifest.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const char* kodnaStran = "windows-1250";

QString potShrambe(const TKVS& kvs) {
    return kvs.currSaveDir + QStringLiteral("ZEVOMEMO.txt");
}

// key=value, where the value is Base64: the split is the first "=" after which only Base64 follows
// (a key may itself hold "=").
qsizetype locilo(const QString& vrstica) {
    // The regex must match the whole tail. For "A=B=QUJD" the tail after the first "=" holds
    // another "=" and fails, while the tail after the second is "QUJD", so the key is "A=B". With
    // no matching tail it falls back to the first "=", and gives -1 when there is none.
    static const QRegularExpression b64(QStringLiteral("^[A-Za-z0-9+/]*={0,2}$"));
    for (qsizetype i = vrstica.indexOf(u'='); i >= 0; i = vrstica.indexOf(u'=', i + 1))
        if (b64.match(QStringView(vrstica).mid(i + 1)).hasMatch()) return i;
    return vrstica.indexOf(u'=');
}

void zgradiIndeks(TKVS& kvs) {
    kvs.FFileIndeks.clear();
    const QStringList& s = *kvs.FFileStringList;
    for (int i = 0; i < s.size(); ++i) {
        const qsizetype z = locilo(s[i]);
        // Lines without "=" stay in the list and are written back but are never indexed. A later
        // line with the same key replaces the earlier one in the index.
        if (z >= 0) kvs.FFileIndeks.insert(s[i].left(z).toUpper(), i);
    }
}

// The store is about to differ from its file: the manifest stops vouching for the file until it
// is written again.
void spremeni(TKVS& kvs) {
    // Only the first change since the last save opens the manifest; SaveFileStringList clears the
    // flag.
    if (kvs.p_shrambaSpremenjena) return;
    manifestZacni(kvs.currSaveDir, {QStringLiteral("ZEVOMEMO.txt")});
    kvs.p_shrambaSpremenjena = true;
}

void shrani(TKVS& kvs, const QString& kljuc, const QString& vrednost) {
    // Called first so that the index exists before the look-up.
    QStringList& s = GetFileStringList(kvs);
    spremeni(kvs);
    const QString k = kljuc.toUpper();
    const auto i = kvs.FFileIndeks.constFind(k);
    if (i != kvs.FFileIndeks.constEnd()) {
        // The line is rewritten in place, with the key spelled as given this time.
        s[i.value()] = kljuc + u'=' + vrednost;
        return;
    }
    s << kljuc + u'=' + vrednost;
    kvs.FFileIndeks.insert(k, static_cast<int>(s.size() - 1));
}

void odstrani(TKVS& kvs, const QString& kljuc) {
    QStringList& s = GetFileStringList(kvs);
    const auto i = kvs.FFileIndeks.find(kljuc.toUpper());
    if (i == kvs.FFileIndeks.end()) return;
    spremeni(kvs);
    // Clearing instead of removing keeps every later line's position in the index valid.
    s[i.value()].clear(); // a hole, dropped when the store is written
    kvs.FFileIndeks.erase(i);
}

QString vrednost(TKVS& kvs, const QString& kljuc) {
    const QStringList& s = GetFileStringList(kvs);
    const auto i = kvs.FFileIndeks.constFind(kljuc.toUpper());
    if (i == kvs.FFileIndeks.constEnd()) return {};
    const QString& v = s[i.value()];
    return v.mid(locilo(v) + 1);
}

} // namespace

QStringList& GetFileStringList(TKVS& kvs) {
    if (!kvs.FFileStringList) {
        kvs.FFileStringList = std::make_unique<QStringList>();
        QFile f(potShrambe(kvs));
        if (f.open(QIODevice::ReadOnly)) {
            QStringDecoder d(kodnaStran);
            const QString vsebina = d.decode(f.readAll());
            // Lines are split on LF with a trailing CR cut, so both CR LF and LF files read alike;
            // empty lines are skipped.
            for (QString v : vsebina.split(u'\n')) {
                if (v.endsWith(u'\r')) v.chop(1);
                if (!v.isEmpty()) *kvs.FFileStringList << v;
            }
        }
        // Built even when the file is absent, which leaves an empty store.
        zgradiIndeks(kvs);
    }
    return *kvs.FFileStringList;
}

void SaveFileStringList(TKVS& kvs) {
    // unchanged since it was read: the file already says it (and an empty store that was never
    // there would be a file the set's manifest does not list)
    if (!kvs.FFileStringList || !kvs.p_shrambaSpremenjena) return;
    QSaveFile f(potShrambe(kvs));
    QStringEncoder e(kodnaStran);
    bool ok = f.open(QIODevice::WriteOnly);
    if (ok) samoLastnik(f);
    for (const QString& v : *kvs.FFileStringList) {
        if (!ok) break;
        if (v.isEmpty()) continue;
        const QByteArray b = e.encode(v) + "\r\n";
        ok = f.write(b) == b.size();
    }
    // On a failed write or commit the flag stays set, so a later save writes again.
    if (!ok || !f.commit())
        throw EKVSNapaka(QStringLiteral("Napaka pri pisanju v: ") + potShrambe(kvs));
    manifestKoncaj(kvs.currSaveDir, {QStringLiteral("ZEVOMEMO.txt")}, kvs.osOracle.baza,
                   kvs.currUser);
    kvs.p_shrambaSpremenjena = false;
}

bool imaKljucesPredpono(TKVS& kvs, const QString& predpona) {
    GetFileStringList(kvs);
    const QString p = predpona.toUpper();
    for (auto i = kvs.FFileIndeks.cbegin(); i != kvs.FFileIndeks.cend(); ++i)
        if (i.key().startsWith(p)) return true;
    return false;
}

void odstraniKljuceSPredpono(TKVS& kvs, const QStringList& predpone) {
    GetFileStringList(kvs);
    QStringList kljuci;
    // Keys are gathered first because odstrani erases from the index being walked; prefixes are
    // upper-cased to match the index keys.
    for (auto i = kvs.FFileIndeks.cbegin(); i != kvs.FFileIndeks.cend(); ++i)
        for (const QString& p : predpone)
            if (i.key().startsWith(p.toUpper())) kljuci << i.key();
    for (const QString& k : kljuci)
        odstrani(kvs, k);
}

int mejaDolgega(TFieldType tip) {
    // A char value of 255 characters stays in its field, while one of 256 goes to the file with
    // "MEMO_SAVEDINFILE" in the field. Other types give -1 and are never stored.
    return tip == xbfMemo ? 9 : tip == xbfChar ? 256 : -1;
}

bool jeOznakaDolgega(const QString& v, TFieldType tip) {
    return (tip == xbfMemo && v.endsWith(QLatin1String("MEMOSAVE"))) ||
           (tip == xbfChar && v == QLatin1String("MEMO_SAVEDINFILE"));
}

QString ShraniLongText(TKVS& kvs, const QString& kljuc, const QString& v, TFieldType tip) {
    const int meja = mejaDolgega(tip);
    if (meja < 0) return v;
    if (v.size() < meja) {
        // A short value drops any text stored earlier under the key, so a stale one is not read
        // back.
        odstrani(kvs, kljuc);
        return v;
    }
    shrani(kvs, kljuc, kodirajBase64(v));
    return tip == xbfMemo ? QStringLiteral("MEMOSAVE") : QStringLiteral("MEMO_SAVEDINFILE");
}

bool imaDolgoBesedilo(TKVS& kvs, const QString& kljuc) {
    GetFileStringList(kvs);
    return kvs.FFileIndeks.contains(kljuc.toUpper());
}

bool obstajaShramba(const TKVS& kvs) {
    return kvs.FFileStringList || QFileInfo::exists(potShrambe(kvs));
}

QString PreberiLongText(TKVS& kvs, const QString& kljuc, const QString& v, TFieldType tip) {
    // With a marker but no stored key, vrednost gives an empty string, which decodes to empty
    // text.
    if (jeOznakaDolgega(v, tip)) return dekodirajBase64(vrednost(kvs, kljuc));
    return v;
}

QString kodirajBase64(const QString& besedilo) {
    QStringEncoder e(kodnaStran);
    // chunks of 45 bytes are whole Base64 groups: the joined lines equal the Base64 of the whole
    return QString::fromLatin1(QByteArray(e.encode(besedilo)).toBase64());
}

QString dekodirajBase64(const QString& besedilo) {
    static const QString abeceda =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QString rezultat;
    for (const QString& vrstica :
         besedilo.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        QByteArray bajti;
        quint32 akumulator = 0;
        int bitov = 0;
        for (QChar c : vrstica) {
            if (c == u'=') break; // the first "=" ends the data
            const qsizetype v = abeceda.indexOf(c);
            if (v < 0) continue; // outside the alphabet: skipped
            akumulator = (akumulator << 6) | static_cast<quint32>(v);
            bitov += 6;
            // Each character adds 6 bits, and a byte is taken once 8 are held. For "QUJD": Q(16)
            // and U(20) give 12 bits, of which the top 8 are 0x41; J(9) brings the 4 left over to
            // 10, giving 0x42; D(3) completes 0x43, which is "ABC".
            if (bitov >= 8) {
                bitov -= 8;
                bajti.append(static_cast<char>((akumulator >> bitov) & 0xFF));
            }
        }
        QStringDecoder d(kodnaStran);
        rezultat += d.decode(bajti);
    }
    return rezultat;
}
