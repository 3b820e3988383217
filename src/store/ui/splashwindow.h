#pragma once

#include <QList>
#include <QWidget>

namespace tolva {

class SplashCanvas;

// frmSplash: the window the program opens with. It shows the maker's lines
// and a progress bar while its owner runs the start-up; the first time it
// becomes active (or once it is shown, on a desktop that never activates
// it) it asks for the start-up, once.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);
    ~SplashWindow() override;

    // Progress 0..100: moves the bar's right end and paints it at once.
    void RefBar(int per);
    // The bar's right end in twips (240 at 0 per cent, 5520 at 100).
    int barEndTwips() const;
    // Every value RefBar was given, in order.
    const QList<int>& progressSeen() const { return m_seen; }

    // Draws the window once before the start-up takes the only thread.
    void paintBeforeStartup();
    // The wait cursor set when the splash was built goes back to normal;
    // the start-up's end does it, or the splash's end when none ran.
    void releaseWaitCursor();
    // The one way the splash goes: at the end of the start-up, or when it
    // stops the program early.
    void closeBySequence();

signals:
    void startupRequested();

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void requestStartup();

    SplashCanvas* m_canvas = nullptr;
    QList<int> m_seen;
    bool m_requested = false;
    bool m_waitCursorHeld = true;
    bool m_closeAllowed = false;
};

} // namespace tolva
