#pragma once

#include "ui/GroupedForm.h"

#include <QList>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;

namespace quelm {

class ActionErrorRow;
class FormSection;
class MembershipRow;
struct UserProfile;

// The profile screen's form: who is signed in, the current workspace, the user's workspaces
// with their switch, the last switch failure and sign-out. Built once; each new profile changes
// its values, and adds, moves and removes workspace rows, in place, so the control that has the
// keyboard keeps it.
class ProfileForm : public GroupedForm {
    Q_OBJECT
public:
    // As many workspace rows as the screen builds in a frame or two.
    static constexpr qsizetype kShownMemberships = 100;

    explicit ProfileForm(QWidget* parent = nullptr);

    // The profile, and the switch as the screen runs it: the workspace it moves to, and the last
    // failure.
    void setProfile(const UserProfile& profile, const std::optional<QString>& switchingTo,
                    const std::optional<QString>& switchError);

signals:
    void switchRequested(const QString& workspaceId);
    void signOutRequested();

private:
    void updateMemberships(const UserProfile& profile, const std::optional<QString>& switchingTo);
    // After a switch, the keyboard that rests on no control goes back to a "Switch".
    void resumeKeyboard(const UserProfile& profile);

    QLabel* m_name;
    QLabel* m_email;
    FormSection* m_current;
    QLabel* m_currentName;
    QLabel* m_currentSlug;
    QLabel* m_role;
    QLabel* m_googleSymbol;
    QLabel* m_googleText;
    FormSection* m_workspaces;
    QList<MembershipRow*> m_rows;
    QLabel* m_limitNote;
    FormSection* m_errorSection;
    ActionErrorRow* m_error;
    QPushButton* m_signOut;
};

} // namespace quelm
