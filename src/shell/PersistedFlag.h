#pragma once

#include <QObject>
#include <QString>

namespace quelm {

// A Boolean kept in the user settings under one key; false while the key is absent.
// Every change is written at once, so it survives a restart.
class PersistedFlag : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool value READ value WRITE setValue NOTIFY valueChanged)
public:
    explicit PersistedFlag(QString key, QObject* parent = nullptr);

    QString key() const { return m_key; }
    bool value() const { return m_value; }
    void setValue(bool value);
    void toggle() { setValue(!m_value); }

    // The settings file's organisation and application: "quelm", "quelm".
    static QString organization();
    static QString application();

signals:
    void valueChanged(bool value);

private:
    QString m_key;
    bool m_value = false;
};

} // namespace quelm
