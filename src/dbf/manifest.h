#pragma once
// The transfer set's manifest, KVS_PRENOS.txt in the transfer directory: for each file a
// preparation finished writing, its name, size, record count and SHA-256 with the source
// installation, user and time. A file being written has no entry, so a set left behind by a
// preparation that failed halfway shows which of its files are partial.
//
// Plain text in the set's code page: a first line "KVS_PRENOS 1", then one line per file,
//   DATOTEKA<TAB>name<TAB>size<TAB>records<TAB>sha256<TAB>installation<TAB>user<TAB>yyyy-MM-dd HH:mm:ss
// (records: a DBF's header count, -1 for other files).

#include <QString>
#include <QStringList>

#include <vector>

struct TVnosManifesta {
    QString ime;
    qint64 velikost = 0;
    qint64 zapisov = -1;
    QString sha256; // lower-case hex
    QString izvor, uporabnik, cas;
};

class TManifestPrenosa {
public:
    static QString imeDatoteke() { return QStringLiteral("KVS_PRENOS.txt"); }

    // Reads the manifest of a directory; false when there is none. A manifest that cannot be
    // read or parsed raises std::runtime_error (a damaged manifest is not a missing one).
    bool preberi(const QString& imenik);
    // Writes it through a temporary file renamed into place; raises std::runtime_error.
    void zapisi(const QString& imenik) const;

    const std::vector<TVnosManifesta>& vnosi() const { return fVnosi; }
    const TVnosManifesta* najdi(const QString& ime) const; // without regard to case
    void odstrani(const QString& ime);
    // The entry of a file as it is now in the directory (replacing the old one).
    void dodaj(const QString& imenik, const QString& ime, const QString& izvor,
               const QString& uporabnik);

    // What differs between the named files and their entries: one line per file, naming it
    // ("ni v KVS_PRENOS.txt", "manjka", "krajša", "spremenjena"); empty when all agree.
    QStringList razlike(const QString& imenik, const QStringList& imena) const;
    // … every entry, and every transfer file in the directory that has none.
    QStringList razlikeVse(const QString& imenik) const;

    // A file's place in a directory, found without regard to case; empty when it is not there.
    static QString poisciVImeniku(const QString& imenik, const QString& ime);

private:
    std::vector<TVnosManifesta> fVnosi;
};

// The preparation's two steps around the files it writes, in the directory's manifest (made
// when there is none): before, their entries go; after, they come back as written.
void manifestZacni(const QString& imenik, const QStringList& imena);
// Returns the entries written (of the named files that exist).
std::vector<TVnosManifesta> manifestKoncaj(const QString& imenik, const QStringList& imena,
                                           const QString& izvor, const QString& uporabnik);
// A table edited on purpose (the program's DBF viewer): its entries (the DBF and its memo file)
// as the files are now, the source kept, the edit recorded (who, "popravljeno v pregledu DBF",
// when). Nothing when its directory has no manifest or the manifest no entry for it: an entry
// is never made for a file no preparation vouched for. True when entries were renewed.
bool manifestPopravek(const QString& potDBF, const QString& uporabnik);
