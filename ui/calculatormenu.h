#pragma once

#include <QObject>

#include <memory>

class CalculatorLink;
class Form1;
class QMenu;

// The File menu's "Calculator" entry: the canvas sent to the connected
// calculator, one of its pictures or its screen onto the canvas. A link
// process talks to the calculator; while the window waits for it, it
// stays painted and its Cancel button answering, on the one thread.
class CalculatorMenu : public QObject
{
    Q_OBJECT

public:
    explicit CalculatorMenu(Form1 *window);
    ~CalculatorMenu() override;

    QMenu *menu() const { return m_menu; }

public slots:
    void sendPicture();
    void receivePicture();
    void takeScreenshot();

private:
    // The calculator on the cable, or nothing once the user was told why.
    std::unique_ptr<CalculatorLink> connectCalculator();
    // Whether a picture may go to the calculator as fullName: none of its
    // variables has the name, or the user chose to replace it.
    bool mayWrite(CalculatorLink &link, const QString &fullName);
    // A picture file of the calculator's, read onto the canvas as Load reads it.
    void showFile(const QByteArray &bytes, const QString &fileName);

    Form1 *m_window;
    QMenu *m_menu;
};
