#pragma once

#include <QElapsedTimer>
#include <QListView>
#include <functional>

namespace tolva {

// A list view whose type-ahead asks its owner for the row instead of
// reading the rows one by one: the owner seeks it in an index, so typing in
// a list of a million people costs what a short list costs. What is typed
// within the keyboard input interval adds up into one text.
class TypeAheadListView final : public QListView {
public:
    // rowStartingWith: the row to go to for the text typed so far, or -1 to
    // stay where the list stands.
    TypeAheadListView(std::function<int(const QString&)> rowStartingWith, ScrollHint hint, QWidget* parent);

    void keyboardSearch(const QString& search) override;

private:
    std::function<int(const QString&)> m_rowStartingWith;
    ScrollHint m_hint;
    QString m_typed;
    QElapsedTimer m_typing;
};

} // namespace tolva
