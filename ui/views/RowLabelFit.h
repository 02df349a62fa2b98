#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmora {

struct RowLabelWidths {
    Q_GADGET
    QML_VALUE_TYPE(rowLabelWidths)
    Q_PROPERTY(double project MEMBER project)
    Q_PROPERTY(double task MEMBER task)
public:
    double project = 0;
    double task = 0;
    bool operator==(const RowLabelWidths&) const = default;
};

// How wide the project and the task of a row's label may be drawn in `available` width. The task tells two
// rows of one project apart, so the project gives way first, down to a stub of `projectStub`; only then is
// the task cut. Widths never go below 0.
RowLabelWidths fitRowLabel(double available, double project, double separator, double task,
                           double projectStub);

// The rule above for QML.
class RowLabelFit : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;
    Q_INVOKABLE velmora::RowLabelWidths fit(double available, double project, double separator, double task,
                                            double projectStub) const
    {
        return fitRowLabel(available, project, separator, task, projectStub);
    }
};

} // namespace velmora
