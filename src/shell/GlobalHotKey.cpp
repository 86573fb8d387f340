#include "shell/GlobalHotKey.h"

namespace quelm {

GlobalHotKey::GlobalHotKey(QObject* parent)
    : QObject(parent) {}

GlobalHotKey::~GlobalHotKey() {
    unregister();
}

void GlobalHotKey::unregister() {
    m_registered = false;
}

} // namespace quelm
