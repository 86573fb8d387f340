#include "shell/ShellResources.h"

#include <QCoreApplication>
#include <QIcon>
#include <QTranslator>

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

void installTranslations(const QLocale& locale) {
    initShellResources();
    static QTranslator* installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    auto* translator = new QTranslator;
    const QString directory = QStringLiteral(":/i18n");
    // A few texts are keyed in Japanese; a language without a translation of its own reads
    // English rather than those keys.
    if (!translator->load(locale, QStringLiteral("quelm"), QStringLiteral("_"), directory) &&
        (locale.language() == QLocale::Japanese ||
         !translator->load(QStringLiteral("quelm_en"), directory))) {
        delete translator; // the texts' own language
        return;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
}

QIcon appIcon() {
    initShellResources();
    return QIcon(QStringLiteral(":/quelm/quelm.svg"));
}

} // namespace quelm
