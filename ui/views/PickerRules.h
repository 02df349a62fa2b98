#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// A project with exactly one task is chosen with one click; any other opens its task step, and only
// projects with several tasks show the chevron that says so.
inline bool choosesAtOnce(int taskCount)
{
    return taskCount == 1;
}
inline bool showsTaskChevron(int taskCount)
{
    return taskCount > 1;
}
// A project whose tasks are all inactive offers nothing to choose: it says so and cannot be chosen.
inline bool hasTasksToChoose(int taskCount)
{
    return taskCount > 0;
}

class PickerRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;
    Q_INVOKABLE bool choosesAtOnce(int taskCount) const { return velmora::choosesAtOnce(taskCount); }
    Q_INVOKABLE bool showsChevron(int taskCount) const { return showsTaskChevron(taskCount); }
    Q_INVOKABLE bool canChoose(int taskCount) const { return hasTasksToChoose(taskCount); }
};

} // namespace velmora
