#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The About window: the calculator photograph, the program's name, version
// and a credit line. It has no title bar and no close box, and Escape does
// not close it: OK is the only way out.
class Form2 : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 388;
    static constexpr int ClientHeight = 138;
    // The dialog-style double border drawn around the client area.
    static constexpr int BorderWidth = 4;

    explicit Form2(QWidget *parent = nullptr);

    QWidget *clientArea() const { return m_client; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_client = nullptr;
    QPushButton *Command1 = nullptr;
    QLabel *Picture1 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
};
