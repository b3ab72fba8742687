/*
 * Builds the application's own message box instead of QMessageBox. The bits of nabor select
 * buttons from a fixed table, and each button ends the dialog with its result code, except Help,
 * which leaves the dialog open. All spacing and button sizes come from the dialog font's average
 * letter width and line height. Esc returns the code that gumb::rezultatEsc derives from the
 * button set, the close box returns rPreklici, and pokazi is the modal entry point that returns
 * that code.
 */
#include "sporocilo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// One button: its bit in the set, its caption, its object name and the code passed to done.
struct TGumb {
    int bit;
    const char* napis;
    const char* ime;
    int rezultat;
};

// In bit order: caption (with its accelerator), control name, result.
const TGumb gumbi[] = {
    {gumb::Da, "&Da", "Yes", gumb::rDa},
    {gumb::Ne, "&Ne", "No", gumb::rNe},
    {gumb::OK, "&OK", "OK", gumb::rOK},
    {gumb::Preklici, "&Prekliči", "Cancel", gumb::rPreklici},
    {gumb::Prekini, "Pre&kini", "Abort", gumb::rPrekini},
    {gumb::Ponovi, "Po&novi", "Retry", gumb::rPonovi},
    {gumb::Prezri, "Prez&ri", "Ignore", gumb::rPrezri},
    {gumb::Vse, "&Vse", "All", gumb::rVse},
    {gumb::Pomoc, "Po&moč", "Help", 0},
    {gumb::Popravi, "&Popravi", "Popravi", gumb::rPopravi},
};

} // namespace

TSporocilo::TSporocilo(const QString& besedilo, int tip, int nabor, int pomoc, QWidget* stars)
    : QDialog(stars) {
    // The title falls back to "KVS" when no display name is set.
    setWindowTitle(QApplication::applicationDisplayName().isEmpty()
                       ? QStringLiteral("KVS")
                       : QApplication::applicationDisplayName());
    // A tool window that stays on top, with a title and a close box but no minimise or maximise.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    // The help topic number is kept as a dynamic property on the dialog.
    setProperty("helpContext", pomoc);
    // sizes from the dialog font: average letter width and line height
    const QFontMetrics fm(font());
    // The average letter width is the width of all 52 letters divided by 52. If they measure 364
    // px, w is 7: side margins are 14 px and each button is 87 px wide, since 7·25/2 rounds down
    // to 87.
    const int w = fm.horizontalAdvance(
                      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
                  52;
    const int h = fm.height();
    auto* glavna = new QVBoxLayout(this);
    glavna->setContentsMargins(2 * w, h, 2 * w, h);
    glavna->setSpacing(h * 5 / 4);
    auto* zgoraj = new QHBoxLayout;
    zgoraj->setSpacing(w * 5 / 2);
    const QStyle::StandardPixmap ikone[] = {
        QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical,
        QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxQuestion};
    // A type outside 0 to 3 shows no icon.
    if (tip >= 0 && tip < 4) {
        auto* slika = new QLabel(this);
        slika->setObjectName(QStringLiteral("Image"));
        slika->setPixmap(style()->standardIcon(ikone[tip]).pixmap(32, 32));
        slika->setFixedSize(32, 32);
        zgoraj->addWidget(slika, 0, Qt::AlignTop);
    }
    auto* sporocilo = new QLabel(besedilo, this);
    sporocilo->setObjectName(QStringLiteral("Message"));
    sporocilo->setWordWrap(true);
    const QScreen* zaslon = QApplication::primaryScreen();
    // Long text wraps at half the primary screen's width, or at 640 px when there is no screen.
    sporocilo->setMaximumWidth(zaslon ? zaslon->geometry().width() / 2 : 640);
    sporocilo->setMinimumHeight(32);
    zgoraj->addWidget(sporocilo, 1);
    glavna->addLayout(zgoraj);
    auto* vrsta = new QHBoxLayout;
    vrsta->setSpacing(w);
    vrsta->addStretch();
    QPushButton* privzeti = nullptr;
    // Buttons appear left to right in table order, whatever bits are set.
    for (const TGumb& g : gumbi) {
        if (!(nabor & g.bit)) continue;
        auto* b = new QPushButton(QString::fromUtf8(g.napis), this);
        b->setObjectName(QLatin1String(g.ime));
        b->setFixedSize(w * 25 / 2, h * 7 / 4);
        vrsta->addWidget(b);
        // Help gets no clicked connection, so pressing it never ends the dialog.
        if (g.bit == gumb::Pomoc) continue; // opens the help topic; the dialog stays
        const int r = g.rezultat;
        connect(b, &QPushButton::clicked, this, [this, r] { done(r); });
    }
    // the default button: "&OK", else "&Da", else "Po&novi"
    for (int b : {gumb::OK, gumb::Da, gumb::Ponovi})
        if (!privzeti && (nabor & b))
            for (const TGumb& g : gumbi)
                if (g.bit == b) privzeti = findChild<QPushButton*>(QLatin1String(g.ime));
    if (privzeti) {
        privzeti->setDefault(true);
        privzeti->setFocus();
    }
    fEsc = gumb::rezultatEsc(nabor);
    vrsta->addStretch();
    glavna->addLayout(vrsta);
    adjustSize();
}

// Esc reaches here through QDialog's reject, so its result depends on the button set.
void TSporocilo::reject() {
    done(fEsc);
}

void TSporocilo::closeEvent(QCloseEvent* e) {
    // the frame's close box answers 2
    e->accept();
    // Calling the base done directly bypasses reject and fEsc, so the close box gives rPreklici
    // whatever Esc would give.
    setResult(gumb::rPreklici);
    QDialog::done(gumb::rPreklici);
}

int TSporocilo::pokazi(const QString& besedilo, int tip, int nabor, int pomoc, QWidget* stars) {
    // Built on the stack and run modally; exec returns the code given to done.
    TSporocilo d(besedilo, tip, nabor, pomoc, stars);
    return d.exec();
}
