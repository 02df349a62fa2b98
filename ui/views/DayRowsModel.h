#pragma once

#include "ui/core/DayRow.h"

#include <QAbstractListModel>
#include <QList>

namespace velmora {

// The selected day's rows for a list view. Rows keep their place (and their delegates) while only their
// fields change, such as every tick of a running timer; a change of the rows themselves resets the list.
class DayRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { RowRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;

    void setRows(const QList<DayRow>& rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<DayRow> m_rows;
};

} // namespace velmora
