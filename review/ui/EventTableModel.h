// The review's event table for Qt's views: the rows the filter keeps, sortable by any column.
// Filtering and sorting work on row indices in plain C++ (faster than a proxy model over
// 100,000 rows); cells are formatted only when a view asks for them.
#pragma once

#include "review/model/EventTable.h"

#include <QAbstractTableModel>

namespace pelmar41::review {

class EventTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit EventTableModel(QObject* parent = nullptr);

    // A new review (a new upload or log): every row, no filter, log order.
    void SetReview(const ReviewModel* model);
    void SetFilter(const EventFilter& filter);
    const EventFilter& Filter() const { return m_filter; }

    // The event log index of a row, and the log text line it comes from.
    std::uint32_t EventOf(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    std::int32_t LineOf(int row) const;
    const std::vector<std::uint32_t>& Rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    void Refill();

    const ReviewModel* m_model = nullptr;
    EventFilter m_filter;
    std::vector<std::uint32_t> m_rows;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace pelmar41::review
