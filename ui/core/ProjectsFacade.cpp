/*
 * Exposes the projects store to QML. Reads go straight to the store's current state, and a
 * subscription made in the constructor turns each state change into the notify signals of just the
 * fields that differ.
 */
#include "ProjectsFacade.h"

#include "DropFailure.h"
#include "ProjectGadget.h"
#include "ProjectsStore.h"

namespace velmora {

ProjectsFacade::ProjectsFacade(ProjectsStore& store, QObject* parent)
    : QObject(parent), m_store(store),
      m_subscription(store.subscribe([this](const ProjectsState& next, const ProjectsState& previous) {
          onStoreChanged(next, previous);
      }))
{
}

void ProjectsFacade::onStoreChanged(const ProjectsState& next, const ProjectsState& previous)
{
    if (next.projects != previous.projects)
        emit projectsChanged();
    if (next.isLoading != previous.isLoading)
        emit isLoadingChanged();
    if (next.error != previous.error)
        emit errorChanged();
}

// Copies every project into a ProjectGadget on each read, so QML holds values of its own rather
// than references into the store.
QVariantList ProjectsFacade::projects() const
{
    QVariantList list;
    list.reserve(m_store.state().projects.size());
    for (const Project& project : m_store.state().projects)
        list.append(QVariant::fromValue(ProjectGadget(project)));
    return list;
}

bool ProjectsFacade::isLoading() const
{
    return m_store.state().isLoading;
}

QString ProjectsFacade::error() const
{
    return m_store.state().error.value_or(QString());
}

void ProjectsFacade::fetchProjects()
{
    fireAndForget(m_store.fetchProjects());
}

} // namespace velmora
