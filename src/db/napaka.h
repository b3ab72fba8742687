#pragma once

#include <QString>

#include <stdexcept>

// The one error of the database layer: it carries the database's message and, where known,
// the statement that failed, so a transfer can show the one and the journal the other.
class EBazaNapaka : public std::runtime_error {
public:
    explicit EBazaNapaka(const QString& sporocilo, const QString& stavek = QString())
        : std::runtime_error(sporocilo.toStdString()), fSporocilo(sporocilo), fStavek(stavek) {}
    QString sporocilo() const { return fSporocilo; }
    QString stavek() const { return fStavek; }

private:
    QString fSporocilo;
    QString fStavek;
};
