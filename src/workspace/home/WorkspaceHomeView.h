#pragma once

#include "workspace/home/WorkspaceHomeForm.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace quelm {

class AsyncContentView;
class ProfileStore;
class ScreenLoad;
class SessionActions;
class WorkspaceStore;
struct WorkspaceDetail;

// The current workspace at a glance, with the ways to its members, audit log and settings
// as the viewer's role allows. The current workspace is the profile's.
class WorkspaceHomeView : public QWidget {
    Q_OBJECT
public:
    // The stores and the actions outlive every screen: the windows go before the state that
    // owns the ones and implements the other.
    WorkspaceHomeView(ProfileStore* profile, WorkspaceStore* store, SessionActions& actions,
                      QWidget* parent = nullptr);

    // The profile's current workspace, absent without a profile or without a current one.
    std::optional<QString> currentSlug() const;

private:
    void updateState();
    // The current workspace's detail, when held.
    std::optional<WorkspaceDetail> detail() const;
    void open(WorkspaceHomeForm::Link link);

    ProfileStore* m_profile;
    WorkspaceStore* m_store;
    SessionActions& m_actions;
    AsyncContentView* m_content;
    ScreenLoad* m_load;
    std::optional<QString> m_loadedSlug;
};

} // namespace quelm
