#pragma once
// Values a table's code page cannot carry, at preparation: an error of their row each, said once
// at the end (journal, message, a failure of the run); the field keeps what the code page allows
// ("?"), never silently.

#include <QString>
#include <QStringList>

#include <memory>

class TKVS;
class TKodnaStran;

class TNezapisljivi {
public:
    explicit TNezapisljivi(std::shared_ptr<const TKodnaStran> ks) : fKs(std::move(ks)) {}
    void novaVrstica() { fVVrstici = false; }
    // A value of the row in hand (zapis: its record number).
    void vrednost(qint64 zapis, const QString& polje, const QString& v);
    void sporoci(TKVS& kvs, const QString& tabela) const;

private:
    std::shared_ptr<const TKodnaStran> fKs;
    qint64 fVrstic = 0;
    bool fVVrstici = false;
    QStringList fPrimeri;
};
