/*
 * A flat list model of DayRow values exposed under a single "row" role.
 */
#include "DayRowsModel.h"

#include "ui/core/DayRowGadget.h"

namespace velmora {

void DayRowsModel::setRows(const QList<DayRow>& rows)
{
    // Same ids in the same order keep the rows. [a, b] with b's hours changed emits dataChanged
    // for row 1 only. [a, b] becoming [b, a] or [a] resets the model.
    const bool sameRows = rows.size() == m_rows.size() &&
                          std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
                                     [](const DayRow& a, const DayRow& b) { return a.id == b.id; });
    if (!sameRows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = rows[i];
        emit dataChanged(index(int(i)), index(int(i)), {RowRole});
    }
}

int DayRowsModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent gets no children, because the model is a flat list.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DayRowsModel::data(const QModelIndex& index, int role) const
{
    // An out-of-range row or any other role yields an invalid QVariant.
    if (!index.isValid() || index.row() >= m_rows.size() || role != RowRole)
        return {};
    return QVariant::fromValue(DayRowGadget(m_rows[index.row()]));
}

QHash<int, QByteArray> DayRowsModel::roleNames() const
{
    return {{RowRole, "row"}};
}

} // namespace velmora
