#pragma once

#include <QObject>

namespace quelm {

// Deleter for smart pointers to QObjects whose last owner may let go while the object is still
// inside one of its own signal emissions (a job's finished(), a server's callback).
struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

} // namespace quelm
