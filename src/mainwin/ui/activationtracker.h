#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace tolva {

// Tells when a window becomes this program's active window in the sense of
// its Activate event: the window that was active before was another window
// of the program (a top-level widget named "frm..."), or none yet. Coming
// back from a message box or input box opened over it, or from another
// program on the desktop, is not an Activate.
class ActivationTracker : public QObject {
    Q_OBJECT
public:
    explicit ActivationTracker(QWidget* window);
    ~ActivationTracker() override;

    // The window the program would count as one of its own.
    static bool isProgramWindow(const QWidget* w);

signals:
    void activated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Last { None, Self, ProgramWindow, Dialog };
    QPointer<QWidget> m_window;
    Last m_last = Last::None;
};

} // namespace tolva
