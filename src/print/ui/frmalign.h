#pragma once

#include <QWidget>
#include <functional>

class QDoubleSpinBox;
class QPushButton;

namespace tolva::print {

// "Printer alignment": the horizontal and the vertical offset (mm, -10.0 to
// +10.0 in steps of 0.1) that every printout adds to every position, and a
// button that prints the test sheet with the offsets shown. OK keeps them
// (the caller stores them), Cancel leaves them as they were. Modal; no
// minimise or maximise box.
class FrmAlign : public QWidget {
    Q_OBJECT
public:
    // printSheet prints the test sheet with the offsets given.
    FrmAlign(double alignX, double alignY, std::function<void(double, double)> printSheet,
             QWidget* parent = nullptr);

    double alignX() const;
    double alignY() const;
    QDoubleSpinBox* txtAcross() const { return m_across; }
    QDoubleSpinBox* txtDown() const { return m_down; }
    QPushButton* cmdTest() const { return m_test; }
    QPushButton* cmdOK() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }

signals:
    // OK was clicked and the window closed.
    void accepted(double alignX, double alignY);

private:
    QDoubleSpinBox* m_across = nullptr;
    QDoubleSpinBox* m_down = nullptr;
    QPushButton* m_test = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace tolva::print
