#pragma once

#include <QObject>

namespace quelm {

// The system-wide shortcut of the quick-ask panel. The application owns one from the start
// with nothing registered; registration arrives with the panel it opens.
class GlobalHotKey : public QObject {
    Q_OBJECT
public:
    explicit GlobalHotKey(QObject* parent = nullptr);
    ~GlobalHotKey() override;

    bool isRegistered() const { return m_registered; }
    // Removes the registration, if any; harmless when there is none.
    void unregister();

private:
    bool m_registered = false;
};

} // namespace quelm
