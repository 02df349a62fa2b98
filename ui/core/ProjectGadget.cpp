/*
 * Derives the picker's colour and task list from the held project, wrapping each task as a
 * TaskGadget for QML.
 */
#include "ProjectGadget.h"

#include "ProjectColor.h"

namespace velmora {

QColor ProjectGadget::color() const
{
    return projectColor(m_project);
}

QVariantList ProjectGadget::tasks() const
{
    QVariantList list;
    list.reserve(m_project.tasks.size());
    for (const Task& task : m_project.tasks)
        list.append(QVariant::fromValue(TaskGadget(task)));
    return list;
}

} // namespace velmora
