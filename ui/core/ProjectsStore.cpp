/*
 * Holds the projects list in a store and loads it through the queries. A load marks loading and
 * clears the error; on answer it replaces the list, and on failure it records a message and keeps
 * the old list.
 */
#include "ProjectsStore.h"

namespace velmora {

ProjectsStore::ProjectsStore(Queries& queries) : m_queries(queries) {}

Subscription ProjectsStore::subscribe(Store<ProjectsState>::Listener listener)
{
    return m_store.subscribe(std::move(listener));
}

QCoro::Task<void> ProjectsStore::fetchProjects()
{
    const Lifetime::Watch alive = m_lifetime.watch();
    m_store.setState([](ProjectsState& s) {
        s.isLoading = true;
        s.error.reset();
    });
    try {
        auto request = m_queries.projects();
        QList<Project> projects = co_await request;
        // After the await the store may be gone; an expired watch stops any write to its state.
        if (alive.expired())
            co_return;
        m_store.setState([&](ProjectsState& s) {
            s.projects = std::move(projects);
            s.isLoading = false;
        });
    } catch (const QueryError& failure) {
        if (alive.expired())
            co_return;
        const QString message =
            failure.message().isEmpty() ? QStringLiteral("Failed to fetch projects") : failure.message();
        m_store.setState([&](ProjectsState& s) {
            s.error = message;
            s.isLoading = false;
        });
    }
}

} // namespace velmora
