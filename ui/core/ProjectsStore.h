#pragma once

#include "Queries.h"
#include "ui/foundation/Lifetime.h"
#include "ui/foundation/Store.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace velmora {

struct ProjectsState {
    QList<Project> projects; // active projects by name, each with its client and active tasks
    bool isLoading = false;
    std::optional<QString> error; // the last failed load's message
};

// The organisation's active projects, which the picker offers.
class ProjectsStore {
public:
    explicit ProjectsStore(Queries& queries);
    ProjectsStore(const ProjectsStore&) = delete;
    ProjectsStore& operator=(const ProjectsStore&) = delete;

    const ProjectsState& state() const { return m_store.state(); }
    [[nodiscard]] Subscription subscribe(Store<ProjectsState>::Listener listener);

    // Never fails; a failed load keeps the list it had.
    QCoro::Task<void> fetchProjects();

private:
    Queries& m_queries;
    Store<ProjectsState> m_store;
    Lifetime m_lifetime;
};

} // namespace velmora
