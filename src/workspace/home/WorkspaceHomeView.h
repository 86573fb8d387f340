#pragma once

#include "core/CancelToken.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace quelm {

class AppState;
class AsyncContentView;
class GroupedForm;
class ScreenLoad;

// The current workspace at a glance, with the ways to its members, audit log and settings
// as the viewer's role allows. The current workspace is the profile's.
class WorkspaceHomeView : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceHomeView(AppState& state, QWidget* parent = nullptr);

    // The profile's current workspace, absent without a profile or without a current one.
    std::optional<QString> currentSlug() const;

    // The load task: the profile first when none is held (or always, for a refresh that has to
    // find out whether there is a current workspace now), then the workspace.
    static QCoro::Task<void> load(QPointer<AppState> state, CancelToken cancel, bool reloadProfile = false);

private:
    void updateState();
    void fill(GroupedForm* form);

    AppState& m_state;
    AsyncContentView* m_content;
    ScreenLoad* m_load;
    std::optional<QString> m_loadedSlug;
};

} // namespace quelm
