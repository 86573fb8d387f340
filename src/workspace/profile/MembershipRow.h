#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace quelm {

struct ProfileMembership;

// One of the user's workspaces in the profile's list: its name over its slug and the user's
// role, then a check mark on the current one, a spinner while the switch to it runs, else
// "Switch". Changed in place as the profile and the switch change; only the mark and the spinner
// come and go.
class MembershipRow : public QWidget {
    Q_OBJECT
public:
    enum class Trailing { Current, Switching, Switch };

    explicit MembershipRow(const QString& workspaceId, QWidget* parent = nullptr);

    QString workspaceId() const { return m_workspaceId; }
    // Present in every row, shown only while it offers the switch.
    QPushButton* switchButton() const { return m_switch; }

    // switchEnabled: whether "Switch" can be pressed (one switch at a time).
    void setMembership(const ProfileMembership& membership, Trailing trailing, bool switchEnabled);

signals:
    void switchRequested(const QString& workspaceId);

private:
    QString m_workspaceId;
    QLabel* m_name;
    QLabel* m_caption;
    QPushButton* m_switch;
    // The check mark or the spinner, while one shows.
    QPointer<QWidget> m_indicator;
    Trailing m_trailing = Trailing::Switch;
};

} // namespace quelm
