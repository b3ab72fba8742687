#pragma once
// What every program's command line keeps to, as the tools DBAs use every day do: --help and
// --version on standard output and exit 0 before anything else happens; an unknown option, a
// missing value or a wrong number of arguments is one line on standard error and exit 2.

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

class TUkaznaVrstica {
public:
    // program: the name in messages; uporaba: the usage lines after "Uporaba: "; opis: what
    // follows them in --help.
    TUkaznaVrstica(QString program, QString uporaba, QString opis = {});

    QCommandLineParser& p() { return fP; }
    void dodaj(const QCommandLineOption& o) { fP.addOption(o); }

    // -1: go on; otherwise the exit status (help or version printed, or the error said).
    int razcleni(const QStringList& argumenti, int najmanjArgumentov, int najvecArgumentov);
    // One line on standard error, "program: besedilo"; returns 2.
    int napaka(const QString& besedilo) const;
    QString pomoc() const;
    QStringList argumenti() const { return fP.positionalArguments(); }
    bool je(const QString& moznost) const { return fP.isSet(moznost); }
    QString vrednost(const QString& moznost) const { return fP.value(moznost); }

private:
    QCommandLineParser fP;
    QString fProgram, fUporaba, fOpis;
};

// The password, without a command line that every user of the machine could read: the file of
// --datoteka-gesla (its first line; it must be readable by its owner only, as ssh wants of a
// key), else KVS_GESLO, else a prompt without echo when standard input is a terminal. Empty,
// with napaka set, when none gives one or the file is refused.
QString preberiGeslo(const QString& datotekaGesla, const QString& poziv, QString& napaka);
// A file that group or others may read: ssh's rule for keys.
bool dostopnaDrugim(const QString& pot);
