#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// What the hours field says when typed text cannot be used, shown for a moment instead of dropping it
// silently.
inline const QString kHoursInputHint = QStringLiteral("Type hours as 1.5, 1,5 or 1:30");
// The mark of a day that holds more hours than a day has.
inline const QString kDayTooLongMark = QStringLiteral("More than 24 hours");

// Text that is not blank and does not read as an amount of hours of at least 0.
bool isUnreadableHoursInput(const QString& text);
// A day total that a single day cannot hold.
bool isDayTooLong(double totalHours);

// The rules above for QML.
class HoursGuidance : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString inputHint READ inputHint CONSTANT)
    Q_PROPERTY(QString dayTooLongMark READ dayTooLongMark CONSTANT)
public:
    using QObject::QObject;
    QString inputHint() const { return kHoursInputHint; }
    QString dayTooLongMark() const { return kDayTooLongMark; }
    Q_INVOKABLE bool unreadable(const QString& text) const { return isUnreadableHoursInput(text); }
    Q_INVOKABLE bool dayTooLong(double totalHours) const { return isDayTooLong(totalHours); }
};

} // namespace velmora
