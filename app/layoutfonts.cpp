#include "layoutfonts.h"

#include <QFont>
#include <QStringList>

void UseLayoutFonts() {
    // Real Arial where installed, else its metric-compatible twin.
    const QStringList faces = {"Arial", "Liberation Sans"};
    QFont::insertSubstitutions("Arial Regular", faces);
    QFont::insertSubstitutions("Arial Bold", faces);
}
