#pragma once

#include "uistoritve.h"

#include <QDialog>

// The message dialog: icon by type, the text wrapped within half the screen, the buttons of the
// set in bit order, sizes from the dialog font. Enter presses the default button, Esc the escape
// button, the frame's close box answers 2.
class TSporocilo : public QDialog {
    Q_OBJECT
public:
    TSporocilo(const QString& besedilo, int tip, int nabor, int pomoc, QWidget* stars = nullptr);
    static int pokazi(const QString& besedilo, int tip, int nabor, int pomoc,
                      QWidget* stars = nullptr);
    void reject() override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    int fEsc = gumb::rPreklici;
};
