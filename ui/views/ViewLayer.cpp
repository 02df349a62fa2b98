/*
 * Builds the stores, facades and view models in their declaration order, each one taking
 * references to stores declared before it. The midnight watch makes the entries store follow
 * today. The poll refreshes through the entries facade and refreshes on every tick while the store
 * holds a running entry.
 */
#include "ViewLayer.h"

namespace velmora {

ViewLayer::ViewLayer(Queries& queries, TimeEntriesStore::GetUserId userId, Clock& clock)
    : entriesStore(queries, userId, clock), midnight(clock, [this] { entriesStore.followToday(); }),
      projectsStore(queries), settingsStore(queries), entries(entriesStore), projects(projectsStore),
      settings(settingsStore), day(entriesStore, projectsStore, settingsStore, clock),
      poll(
          clock,
          [this, userId] {
              if (userId())
                  entries.fetchEntries();
          },
          [this] { return entriesStore.getRunningEntry().has_value(); })
{
}

QVariantMap ViewLayer::rootProperties(QObject& auth)
{
    // Each object is passed as a QObject pointer under the property name the root view expects;
    // the objects remain members of this layer.
    return {
        {QStringLiteral("auth"), QVariant::fromValue<QObject*>(&auth)},
        {QStringLiteral("entries"), QVariant::fromValue<QObject*>(&entries)},
        {QStringLiteral("projects"), QVariant::fromValue<QObject*>(&projects)},
        {QStringLiteral("settings"), QVariant::fromValue<QObject*>(&settings)},
        {QStringLiteral("day"), QVariant::fromValue<QObject*>(&day)},
        {QStringLiteral("poll"), QVariant::fromValue<QObject*>(&poll)},
        {QStringLiteral("preferences"), QVariant::fromValue<QObject*>(&preferences)},
    };
}

} // namespace velmora
