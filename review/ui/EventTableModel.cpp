/*
 * Serves a review's events to Qt views as a flat table whose rows are event log indices. SetReview
 * and SetFilter rebuild the index list through Refill with FilterEvents, and Refill applies the
 * last chosen sort again. sort reorders the same indices in place, and data formats a cell with
 * CellText only when a view asks for it. The review is borrowed by pointer, so it must outlive its
 * use here or be replaced through SetReview.
 */
#include "review/ui/EventTableModel.h"

namespace pelmar41::review {

EventTableModel::EventTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void EventTableModel::SetReview(const ReviewModel* model) {
    m_model = model;
    // A new review clears the filter but keeps the sort column and order, which Refill applies
    // again.
    m_filter = {};
    Refill();
}

void EventTableModel::SetFilter(const EventFilter& filter) {
    m_filter = filter;
    Refill();
}

void EventTableModel::Refill() {
    // The rows are rebuilt inside a reset, so views drop every row and index they hold.
    beginResetModel();
    m_rows.clear();
    if (m_model != nullptr) {
        m_rows = FilterEvents(*m_model, m_filter);
        // -1 means no sort has been chosen, so the rows stay in the order FilterEvents gives.
        if (m_sortColumn >= 0) {
            SortEvents(*m_model, m_rows, static_cast<Column>(m_sortColumn),
                       m_sortOrder == Qt::AscendingOrder);
        }
    }
    endResetModel();
}

std::int32_t EventTableModel::LineOf(int row) const {
    // The event's own line plus the review's line offset gives its line in the whole log text; a
    // review must be set.
    return m_model->Log().events[EventOf(row)].line + m_model->lineOffset;
}

int EventTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int EventTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kColumnCount);
}

QVariant EventTableModel::data(const QModelIndex& index, int role) const {
    // An index outside the current rows, or a request made without a review, yields an empty
    // value.
    if (!index.isValid() || m_model == nullptr || index.row() >= rowCount()) {
        return {};
    }
    const auto column = static_cast<Column>(index.column());
    if (role == Qt::TextAlignmentRole) {
        // Only the Line column is right aligned; every other column keeps the view's default.
        return column == Column::Line ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    const std::string text = CellText(*m_model, EventOf(index.row()), column);
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QVariant EventTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(kColumnCount)) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const std::string_view title = ColumnTitle(static_cast<Column>(section));
    return QString::fromLatin1(title.data(), static_cast<qsizetype>(title.size()));
}

void EventTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= static_cast<int>(kColumnCount)) {
        return;
    }
    // The column and order are stored even without a review, so the next Refill sorts by them.
    m_sortColumn = column;
    m_sortOrder = order;
    if (m_model == nullptr) {
        return;
    }
    // A layout change rather than a reset: the same rows come back in a new order.
    emit layoutAboutToBeChanged();
    SortEvents(*m_model, m_rows, static_cast<Column>(column), order == Qt::AscendingOrder);
    emit layoutChanged();
}

} // namespace pelmar41::review
