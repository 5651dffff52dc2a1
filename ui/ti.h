#pragma once

#include "common/codecerror.h"
#include "ui/commondialog.h"
#include "ui/filekinds.h"

#include <QMainWindow>

#include <memory>

class CalculatorMenu;
class PictureBox;
class QAction;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QPlainTextEdit;
class EnlargedView;
class LabelProgress;
class WaitCursor;
struct InputFile;
struct TiVariable;

// The main window: the canvas, the information box, the readouts, the
// menu bar and the commands behind it.
class Form1 : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 384;
    static constexpr int ClientHeight = 133;

    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    // Clears the canvas, places and shows the window, then opens the file
    // the command-line text names (when there is one), as Load would.
    void startUp(const QString &commandLine);

    PictureBox *canvasBox() const { return Picture1; }

    // What Load does with the chosen file, and what a file dropped on the
    // window gets: a TI file of the family (a group's pictures through a
    // chooser), or an image, by what the file holds.
    void loadPictureFile(const QString &path);
    // What Save does with the chosen name, once the size check has passed.
    void savePictureFile(const QString &path);

public slots:
    void loadPicture();
    // Any image, made into a calculator's picture in the import window.
    void importPicture();
    void savePicture();
    void copyPicture();
    void pastePicture();
    void showAbout();
    // Opens the enlarged view, or brings it to the front.
    void showEnlargedView();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createControls();
    void createActions();
    void createMenus();
    void showPointer(QPoint position);

    // How a file came: the command line reads a name it does not know as
    // a TI-92 picture when the file cannot be read, Load and drops refuse it.
    enum class LoadWay { CommandLine, Chosen };
    // The hourglass while the file is read, then the refusal or failure
    // message, if any.
    void openFile(const QString &path, LoadWay way);
    void reportUnread(const QString &path, LoadWay way, const CodecStatus &status, WaitCursor &hourglass);
    // The canvas cleared for what a load draws next.
    void clearForLoad();
    // The refusal (TooLarge) or the failure message, if any.
    void finishLoad(const QString &path, const CodecStatus &status, WaitCursor &hourglass);
    // An image onto the canvas: "Bitmap picture" in Text1.
    CodecStatus readImage(const QByteArray &bytes);
    // A file of the family: a single picture at once, a group's through
    // the chooser when it holds several. Cancel leaves everything as it was.
    void openTiFile(const QString &path, const QByteArray &bytes, WaitCursor &hourglass);
    // One picture variable of a file onto the cleared canvas, described in
    // Text1; Text1 keeps its text when it cannot be drawn.
    CodecStatus drawTiPicture(const QByteArray &bytes, const TiVariable &var);

    // A picture of one of the Z80 models' kinds, through the codec's writer.
    CodecStatus saveZ80Picture(const QString &path, const FileKindOf &kind);

    enum class Refusal { EmptyCanvas, CanvasKept };
    // The beep and "This picture is too large"; the hourglass, when there
    // is one, goes between them. EmptyCanvas first leaves an empty canvas
    // of the largest accepted size.
    void refuseTooLarge(Refusal refusal, WaitCursor *hourglass = nullptr);
    // A message naming the file and what went wrong with it, over the main
    // window or another of the program's windows.
    void reportFailure(const QString &path, const QString &reason, QWidget *over = nullptr);

    PictureBox *Picture1 = nullptr;
    QLabel *Label2 = nullptr;
    QPlainTextEdit *Text1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *loadl = nullptr;
    std::unique_ptr<LabelProgress> m_progress;
    CommonDialog CMDialog1;
    EnlargedView *m_enlarged = nullptr;
    // The canvas holds a CE colour picture, larger than a TI-92 one.
    bool m_ceCanvas = false;

    QMenu *m1 = nullptr;
    QAction *M12 = nullptr;
    QAction *m14 = nullptr;
    QAction *importAction = nullptr;
    QAction *enlarge = nullptr;
    QAction *mm = nullptr;
    QAction *m3 = nullptr;
    QMenu *m2 = nullptr;
    QAction *m21 = nullptr;
    QAction *m22 = nullptr;
    QAction *m4 = nullptr;
    CalculatorMenu *m_calculator = nullptr;
};
