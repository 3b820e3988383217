#include "base/ui/typeaheadlistview.h"

#include <QApplication>

namespace tolva {

TypeAheadListView::TypeAheadListView(std::function<int(const QString&)> rowStartingWith, ScrollHint hint,
                                     QWidget* parent)
    : QListView(parent), m_rowStartingWith(std::move(rowStartingWith)), m_hint(hint) {
    // Every row has the same height: the view then never asks every row
    // for its size.
    setUniformItemSizes(true);
}

void TypeAheadListView::keyboardSearch(const QString& search) {
    if (!m_typing.isValid() || m_typing.elapsed() > QApplication::keyboardInputInterval())
        m_typed.clear();
    m_typing.start();
    m_typed += search;
    if (!model())
        return;
    const int row = m_rowStartingWith(m_typed);
    if (row >= 0) {
        setCurrentIndex(model()->index(row, 0, rootIndex()));
        scrollTo(currentIndex(), m_hint);
    }
}

} // namespace tolva
