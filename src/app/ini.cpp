#include "ini.h"

#include "kontekst.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#define SI_NO_CONVERSION
#include <SimpleIni.h>

namespace {
const char* kodnaStran() {
    return "windows-1250";
}
} // namespace

struct TIni::TPodatki {
    CSimpleIniA ini;
};

QString potIni() {
    const QString mapa = qEnvironmentVariableIsSet("KVS_INI_DIR")
                             ? qEnvironmentVariable("KVS_INI_DIR")
                             : QCoreApplication::applicationDirPath();
    return QDir(mapa).filePath(QStringLiteral("DURIDIR.INI"));
}

TIni::TIni(const QString& pot) : d(std::make_unique<TPodatki>()), fPot(pot) {
    d->ini.SetMultiKey(false);
    d->ini.SetSpaces(false);
    QFile f(pot);
    if (!f.open(QIODevice::ReadOnly)) return; // a missing file gives the defaults
    const QByteArray v = f.readAll();
    if (d->ini.LoadData(v.constData(), static_cast<size_t>(v.size())) < 0) d->ini.Reset();
}

TIni::~TIni() = default;

static QByteArray kodiraj(const QString& s) {
    QStringEncoder e(kodnaStran());
    return e.encode(s);
}

static QString dekodiraj(const char* s) {
    QStringDecoder dek(kodnaStran());
    return dek.decode(QByteArray(s));
}

bool TIni::obstaja(const QString& sekcija, const QString& kljuc) const {
    return d->ini.GetValue(kodiraj(sekcija).constData(), kodiraj(kljuc).constData(), nullptr) !=
           nullptr;
}

QString TIni::beri(const QString& sekcija, const QString& kljuc, const QString& privzeto) const {
    const char* v =
        d->ini.GetValue(kodiraj(sekcija).constData(), kodiraj(kljuc).constData(), nullptr);
    return v ? dekodiraj(v) : privzeto;
}

void TIni::pisi(const QString& sekcija, const QString& kljuc, const QString& vrednost) {
    d->ini.SetValue(kodiraj(sekcija).constData(), kodiraj(kljuc).constData(),
                    kodiraj(vrednost).constData());
}

QStringList TIni::kljuci(const QString& sekcija) const {
    CSimpleIniA::TNamesDepend k;
    d->ini.GetAllKeys(kodiraj(sekcija).constData(), k);
    k.sort(CSimpleIniA::Entry::LoadOrder());
    QStringList r;
    for (const auto& e : k)
        r << dekodiraj(e.pItem);
    return r;
}

void TIni::shrani() {
    std::string vsebina;
    if (d->ini.Save(vsebina) < 0) throw EKVSNapaka(QStringLiteral("Napaka pri pisanju v: ") + fPot);
    QSaveFile f(fPot);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(vsebina.data(), static_cast<qint64>(vsebina.size())) !=
            static_cast<qint64>(vsebina.size()))
        throw EKVSNapaka(QStringLiteral("Napaka pri pisanju v: ") + fPot);
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!f.commit()) throw EKVSNapaka(QStringLiteral("Napaka pri pisanju v: ") + fPot);
}
