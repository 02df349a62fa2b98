/*
 * Declares the QML-facing view of the projects store; each property reads the store and has its
 * own change signal.
 */
#pragma once

#include "ui/foundation/Subscription.h"

#include <QObject>
#include <QVariantList>

namespace velmora {

class ProjectsStore;
struct ProjectsState;

// The projects store as QML sees it.
class ProjectsFacade : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList projects READ projects NOTIFY projectsChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
public:
    explicit ProjectsFacade(ProjectsStore& store, QObject* parent = nullptr);

    QVariantList projects() const; // ProjectGadget values
    bool isLoading() const;
    QString error() const; // empty: none

    // Starts the load and returns at once; its outcome arrives through the change signals.
    Q_INVOKABLE void fetchProjects();

signals:
    void projectsChanged();
    void isLoadingChanged();
    void errorChanged();

private:
    void onStoreChanged(const ProjectsState& next, const ProjectsState& previous);

    ProjectsStore& m_store;
    // Holds the store subscription whose listener calls onStoreChanged; declared last, so it is
    // constructed after m_store.
    Subscription m_subscription;
};

} // namespace velmora
