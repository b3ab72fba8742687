/*
 * Keeps DURIDIR.INI in memory through SimpleIni with conversion turned off, so every section, key
 * and value crosses between QString and the file's own bytes, UTF-8 or windows-1250 as detected on
 * load. The constructor parses the whole file into the hidden TPodatki. The readers query that
 * copy, pisi changes only memory, and nothing reaches the disk until shrani. opozoriloGesel opens
 * its own read-only TIni to look for stored passwords.
 */
#include "ini.h"

#include "besedilo.h"
#include "kontekst.h"
#include "ukaznavrstica.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#define SI_NO_CONVERSION
#include <SimpleIni.h>

// Every name handed to SimpleIni goes through kodiraj first, so a lookup matches the raw bytes the
// file holds.
struct TIni::TPodatki {
    CSimpleIniA ini;
    TKodiranjeBesedila kodiranje; // as the file was found; a new file is windows-1250
    QByteArray kodiraj(const QString& s) const {
        if (kodiranje.utf8) return s.toUtf8();
        QStringEncoder e("windows-1250");
        return e.encode(s);
    }
    QString dekodiraj(const char* s) const {
        if (kodiranje.utf8) return QString::fromUtf8(s);
        QStringDecoder d("windows-1250");
        return d.decode(QByteArray(s));
    }
};

QString potIni() {
    const QString mapa = qEnvironmentVariableIsSet("KVS_INI_DIR")
                             ? qEnvironmentVariable("KVS_INI_DIR")
                             : QCoreApplication::applicationDirPath();
    return QDir(mapa).filePath(QStringLiteral("DURIDIR.INI"));
}

TIni::TIni(const QString& pot) : d(std::make_unique<TPodatki>()), fPot(pot) {
    // A repeated key keeps a single value, and keys are written as key=value with no spaces around
    // the sign.
    d->ini.SetMultiKey(false);
    d->ini.SetSpaces(false);
    QFile f(pot);
    if (!f.open(QIODevice::ReadOnly)) return; // a missing file gives the defaults
    QByteArray v = f.readAll();
    d->kodiranje = prepoznajKodiranje(v);
    // The three-byte mark found on load is dropped before parsing; shrani writes it back.
    if (d->kodiranje.oznaka) v.remove(0, 3);
    // An unparsable file is emptied, so it reads like a missing one and every beri gives its
    // default.
    if (d->ini.LoadData(v.constData(), static_cast<size_t>(v.size())) < 0) d->ini.Reset();
}

TIni::~TIni() = default;

bool TIni::obstaja(const QString& sekcija, const QString& kljuc) const {
    // The null default is what tells a missing key apart from a key with an empty value.
    return d->ini.GetValue(d->kodiraj(sekcija).constData(), d->kodiraj(kljuc).constData(),
                           nullptr) != nullptr;
}

QString TIni::beri(const QString& sekcija, const QString& kljuc, const QString& privzeto) const {
    const char* v =
        d->ini.GetValue(d->kodiraj(sekcija).constData(), d->kodiraj(kljuc).constData(), nullptr);
    return v ? d->dekodiraj(v) : privzeto;
}

void TIni::pisi(const QString& sekcija, const QString& kljuc, const QString& vrednost) {
    d->ini.SetValue(d->kodiraj(sekcija).constData(), d->kodiraj(kljuc).constData(),
                    d->kodiraj(vrednost).constData());
}

QStringList TIni::kljuci(const QString& sekcija) const {
    CSimpleIniA::TNamesDepend k;
    d->ini.GetAllKeys(d->kodiraj(sekcija).constData(), k);
    // SimpleIni does not keep the keys in file order; sorting by load order restores it.
    k.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList r;
    for (const auto& e : k)
        r << d->dekodiraj(e.pItem);
    return r;
}

QStringList TIni::sekcije() const {
    CSimpleIniA::TNamesDepend k;
    d->ini.GetAllSections(k);
    k.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList r;
    for (const auto& e : k)
        r << d->dekodiraj(e.pItem);
    return r;
}

QString opozoriloGesel(const QString& pot) {
    // A missing file, or one that others cannot read, gives no warning. Otherwise any BAZA_
    // section holding at least one key is enough.
    if (!QFileInfo::exists(pot) || !dostopnaDrugim(pot)) return {};
    const TIni ini(pot);
    for (const QString& s : ini.sekcije())
        if (s.startsWith(QLatin1String("BAZA_"), Qt::CaseInsensitive) && !ini.kljuci(s).isEmpty())
            return QStringLiteral("OPOZORILO: %1 hrani shranjena gesla, brati pa ga smejo tudi "
                                  "drugi uporabniki. Šifra gesla le zakrije; varuje jih dovoljenje "
                                  "datoteke: chmod 600 %1")
                .arg(pot);
    return {};
}

void TIni::shrani() {
    std::string vsebina;
    if (d->kodiranje.oznaka) vsebina = "\xEF\xBB\xBF";
    if (d->ini.Save(vsebina, false) < 0)
        throw EKVSNapaka(QStringLiteral("Napaka pri pisanju v: ") + fPot);
    QSaveFile f(fPot);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(vsebina.data(), static_cast<qint64>(vsebina.size())) !=
            static_cast<qint64>(vsebina.size()))
        throw EKVSNapaka(QStringLiteral("Napaka pri pisanju v: ") + fPot);
    // The rights are set before commit, so the renamed file never appears readable by others.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!f.commit()) throw EKVSNapaka(QStringLiteral("Napaka pri pisanju v: ") + fPot);
}
