/*
 * Supplies the gadget's colour and note check from the shared helpers, and wraps a list of day
 * rows as gadget variants for QML.
 */
#include "DayRowGadget.h"

#include "ProjectColor.h"

namespace velmora {

QColor DayRowGadget::color() const
{
    return projectColor(m_row.project);
}

bool DayRowGadget::needsNote() const
{
    return velmora::needsNote(m_row);
}

QVariantList toVariantList(const QList<DayRow>& rows)
{
    QVariantList list;
    list.reserve(rows.size());
    for (const DayRow& row : rows)
        list.append(QVariant::fromValue(DayRowGadget(row)));
    return list;
}

} // namespace velmora
