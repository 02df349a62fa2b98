/*
 * Wraps a project and its tasks as Qt gadgets so that QML can read them as constant properties.
 * Each gadget holds its record by value and compares equal when that record does.
 */
#pragma once

#include "Records.h"

#include <QColor>
#include <QObject>
#include <QVariantList>

namespace velmora {

// A task as QML reads it inside a project's task list.
class TaskGadget {
    Q_GADGET
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
public:
    TaskGadget() = default;
    explicit TaskGadget(Task task) : m_task(std::move(task)) {}
    QString id() const { return m_task.id; }
    QString name() const { return m_task.name; }
    // Equality compares the held task field by field, through Task's defaulted operator.
    bool operator==(const TaskGadget&) const = default;

private:
    Task m_task;
};

// A project as the picker reads it.
class ProjectGadget {
    Q_GADGET
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QColor color READ color CONSTANT)
    Q_PROPERTY(QString clientName READ clientName CONSTANT)
    Q_PROPERTY(bool requireNote READ requireNote CONSTANT)
    Q_PROPERTY(QVariantList tasks READ tasks CONSTANT)
public:
    ProjectGadget() = default;
    explicit ProjectGadget(Project project) : m_project(std::move(project)) {}

    // Gives C++ callers the whole record; QML sees only the properties below.
    const Project& project() const { return m_project; }
    QString id() const { return m_project.id; }
    QString name() const { return m_project.name; }
    QColor color() const;
    QString clientName() const { return m_project.client.name; }
    bool requireNote() const { return m_project.requireNote; }
    // Builds a fresh list of TaskGadget values on each read.
    QVariantList tasks() const;
    bool operator==(const ProjectGadget&) const = default;

private:
    Project m_project;
};

} // namespace velmora
