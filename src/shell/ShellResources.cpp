#include "shell/ShellResources.h"

#include <QIcon>

static void initQuelmShellResources() {
    Q_INIT_RESOURCE(shell);
}

namespace quelm {

void initShellResources() {
    static const bool once = [] {
        initQuelmShellResources();
        return true;
    }();
    Q_UNUSED(once);
}

QIcon appIcon() {
    initShellResources();
    return QIcon(QStringLiteral(":/quelm/quelm.svg"));
}

} // namespace quelm
