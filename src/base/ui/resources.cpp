#include "base/ui/resources.h"

#include <QFont>
#include <QStringList>
#include <QtGlobal>

static void registerTolvaResources() {
    Q_INIT_RESOURCE(tolva);
}

namespace tolva {

void initResources() {
    static const bool registered = [] {
        registerTolvaResources();
        // The windows are laid out for MS Sans Serif; where it is missing,
        // a face of the same width keeps the captions inside their labels.
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                                    QStringLiteral("Arimo"), QStringLiteral("Arial"),
                                    QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica")});
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace tolva
