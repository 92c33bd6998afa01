#include "gui/app/AppIcon.h"

#include <QString>

// The resources live in a static library: nothing refers to them, so they are registered by
// name before their first use.
static void RegisterIconResources() { Q_INIT_RESOURCE(vantle); }

namespace vantle {

QIcon AppIcon() {
    RegisterIconResources();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/vantle-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace vantle
