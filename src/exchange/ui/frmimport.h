#pragma once

#include <QWidget>

class QLabel;

namespace tolva::exchange {

// frmIMPORT: the small window that shows the name of each person as the
// import stores them, while the main window is hidden. It has no close,
// minimise or maximise button, and refuses to close until the import
// unloads it (destroys it).
class FrmImport : public QWidget {
    Q_OBJECT
public:
    explicit FrmImport(QWidget* parent = nullptr);

    // Shows text in whatIMP and paints it at once: the import holds the
    // only thread, so the event loop would not get round to it.
    void showProgress(const QString& text);

    QLabel* whatIMP() const { return m_whatImp; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_whatImp = nullptr;
};

} // namespace tolva::exchange
