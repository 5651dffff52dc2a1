#pragma once

#include "common/codecerror.h"
#include "ui/commondialog.h"
#include "ui/filekinds.h"

#include <QMainWindow>

#include <memory>

class PictureBox;
class QAction;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QPlainTextEdit;
class LabelProgress;
class WaitCursor;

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

    // Clears the canvas, places and shows the window, then reads the
    // command-line text (when there is one): as an image when its name
    // says it is one, else as a TI-92 picture file whatever its name.
    void startUp(const QString &commandLine);

    PictureBox *canvasBox() const { return Picture1; }

    // What Load does with the chosen file, and what a file dropped on the
    // window gets: the kind from the last three characters of the name
    // (TI pictures of the family, bitmaps), or an image's extension.
    void loadPictureFile(const QString &path);
    // What Save does with the chosen name, once the size check has passed.
    void savePictureFile(const QString &path);

public slots:
    void loadPicture();
    void savePicture();
    void copyPicture();
    void pastePicture();
    void showAbout();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void createControls();
    void createActions();
    void createMenus();
    void showPointer(QPoint position);

    // How a file came: the command line reads a name it does not know as
    // a TI-92 picture, Load and drops refuse it.
    enum class LoadWay { CommandLine, Chosen };
    // The hourglass while the file is read, then the refusal or failure
    // message, if any.
    void openFile(const QString &path, LoadWay way);
    // Onto the cleared canvas, with its text in Text1. TooLarge when it is
    // refused for its size.
    CodecStatus readOntoCanvas(const QString &path, FileKind kind);
    // Text1 keeps its text when the file cannot be read.
    CodecStatus readTi92File(const QString &path);
    // A picture or image of the TI-83, TI-84 Plus or TI-84 Plus CE: drawn
    // and described as a TI-92 picture is.
    CodecStatus readZ80File(const QString &path);
    // A bitmap or another image: "Bitmap picture" in Text1.
    CodecStatus readBitmapFile(const QString &path, FileKind kind);

    enum class Refusal { EmptyCanvas, CanvasKept };
    // The beep and "This picture is too large"; the hourglass, when there
    // is one, goes between them. EmptyCanvas first leaves an empty canvas
    // of the largest accepted size.
    void refuseTooLarge(Refusal refusal, WaitCursor *hourglass = nullptr);
    // A message naming the file and what went wrong with it.
    void reportFailure(const QString &path, const QString &reason);

    PictureBox *Picture1 = nullptr;
    QLabel *Label2 = nullptr;
    QPlainTextEdit *Text1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *loadl = nullptr;
    std::unique_ptr<LabelProgress> m_progress;
    CommonDialog CMDialog1;

    QMenu *m1 = nullptr;
    QAction *M12 = nullptr;
    QAction *m14 = nullptr;
    QAction *mm = nullptr;
    QAction *m3 = nullptr;
    QMenu *m2 = nullptr;
    QAction *m21 = nullptr;
    QAction *m22 = nullptr;
    QAction *m4 = nullptr;
};
