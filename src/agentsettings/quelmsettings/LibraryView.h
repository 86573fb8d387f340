#pragma once

#include <QWidget>

#include <optional>

class QListView;
class QTabBar;

namespace quelm {

class AsyncContentView;
class LibraryDelegate;
class LibraryModel;
class QuelmSettingsStore;

// The Library tab: the installed skills or subagents, each with a switch and a delete button.
// It loads both lists each time it is shown and starts at Skills. From the keyboard, Space
// flips the current row's switch; its delete button is reached with Tab from the row.
class LibraryView : public QWidget {
    Q_OBJECT
public:
    enum class Subtab { skills, subagents };

    // The store outlives the screen.
    explicit LibraryView(QuelmSettingsStore* store, QWidget* parent = nullptr);
    ~LibraryView() override;

    Subtab subtab() const { return m_subtab; }
    void setSubtab(Subtab subtab);
    LibraryModel* model() const { return m_model; }
    // The list while it is shown, else null.
    QListView* list() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void toggle(const QString& id, bool enabled);
    void remove(const QString& id);
    void updateContainer();
    QWidget* buildList(QWidget* parent);

    QuelmSettingsStore* m_store;
    Subtab m_subtab = Subtab::skills;
    QTabBar* m_tabs;
    LibraryModel* m_model;
    LibraryDelegate* m_delegate;
    AsyncContentView* m_container;
};

} // namespace quelm
