#include "ui/calculatormenu.h"

#include "canvas/picturebox.h"
#include "canvas/picturecanvas.h"
#include "canvas/qtbridge.h"
#include "canvas/rasterimage.h"
#include "canvas/tiimage.h"
#include "codec/packedbits.h"
#include "codec/ti8xfile.h"
#include "codec/ti92format.h"
#include "codec/ti92writer.h"
#include "link/calclink.h"
#include "ui/messagebox.h"
#include "ui/ti.h"
#include "ui/waitcursor.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QInputDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// The transfer's progress in a dialog over the window, with Cancel. The
// link asks whether to stop every few tens of milliseconds while it waits
// for its link process: each time the window paints what is due and takes
// the user's clicks.
class WindowProgress final : public LinkProgress
{
public:
    WindowProgress(QMainWindow *window, const QString &title)
        : m_menuBar(window->menuBar())
        , m_dialog(title, QCoreApplication::translate("CalculatorMenu", "Cancel"), 0, 0, window)
    {
        m_menuBar->setEnabled(false);
        m_dialog.setWindowTitle(QString::fromLatin1(ApplicationTitle));
        // Not modal: the window stays answering; the menu bar waits meanwhile.
        m_dialog.setWindowModality(Qt::NonModal);
        m_dialog.setObjectName(QStringLiteral("linkProgress"));
        m_dialog.setMinimumDuration(0);
        m_dialog.setAutoClose(false);
        m_dialog.setAutoReset(false);
        m_dialog.show();
        QCoreApplication::processEvents();
    }

    void report(const std::string &step, int done, int total) override
    {
        const QString text = QtText(step);
        if (!text.isEmpty() && text != m_dialog.labelText())
            m_dialog.setLabelText(text);
        if (total > 0) {
            m_dialog.setMaximum(total);
            m_dialog.setValue(qMin(done, total));
        }
    }

    ~WindowProgress() override { m_menuBar->setEnabled(true); }

    bool cancelled() override
    {
        QCoreApplication::processEvents();
        return m_dialog.wasCanceled();
    }

private:
    QMenuBar *m_menuBar;
    QProgressDialog m_dialog;
};

// One transfer, its progress in a dialog of its own until it ends.
template <typename Transfer>
LinkResult withProgress(QMainWindow *window, CalculatorLink &link, const QString &title, Transfer transfer)
{
    WindowProgress progress(window, title);
    link.setProgress(&progress);
    const LinkResult result = transfer();
    link.setProgress(nullptr);
    return result;
}

} // namespace

CalculatorMenu::CalculatorMenu(Form1 *window)
    : QObject(window), m_window(window), m_menu(new QMenu(tr("Calculator"), window))
{
    m_menu->setObjectName(QStringLiteral("calculatorMenu"));
    m_menu->menuAction()->setObjectName(QStringLiteral("calculator"));
    QAction *send = m_menu->addAction(tr("Send picture"), this, &CalculatorMenu::sendPicture);
    send->setObjectName(QStringLiteral("calculatorSend"));
    QAction *receive = m_menu->addAction(tr("Receive picture..."), this, &CalculatorMenu::receivePicture);
    receive->setObjectName(QStringLiteral("calculatorReceive"));
    QAction *screenshot = m_menu->addAction(tr("Screenshot"), this, &CalculatorMenu::takeScreenshot);
    screenshot->setObjectName(QStringLiteral("calculatorScreenshot"));
}

CalculatorMenu::~CalculatorMenu() = default;

std::unique_ptr<CalculatorLink> CalculatorMenu::connectCalculator()
{
    if (!LinkSupported()) {
        ShowMessage(m_window, QtText(LinkUnavailable()));
        return nullptr;
    }
    WaitCursor hourglass;
    auto link = std::make_unique<CalculatorLink>(DefaultCableChoice());
    const LinkResult connected = link->connect();
    hourglass.release();
    if (!connected.ok) {
        ShowMessage(m_window, QtText(connected.message));
        return nullptr;
    }
    return link;
}

void CalculatorMenu::sendPicture()
{
    const PictureCanvas &canvas = m_window->canvasBox()->canvas();
    if (canvas.isTooLarge())
        return ShowMessage(m_window, tr("This picture is too large"));
    const std::unique_ptr<CalculatorLink> link = connectCalculator();
    if (!link)
        return;
    const TiKind &kind = TiPictureOfModel(*link->model());
    const QString modelName = QtText(link->modelName());
    QByteArray file;
    QString name;
    if (!kind.writes)
        return ShowMessage(m_window, tr("This program writes no pictures for a %1.").arg(modelName));
    const bool m68k = LayoutOf(kind) == TiLayout::M68k;
    if (m68k) {
        // Named as Save names a variable: by the name typed for it.
        bool ok = false;
        name = QInputDialog::getText(m_window, QString::fromLatin1(ApplicationTitle),
                                     tr("Name of the picture on the %1:").arg(modelName), QLineEdit::Normal,
                                     QStringLiteral("pic"), &ok);
        if (!ok)
            return;
        NoProgress quiet;
        const Result<Bytes> encoded = EncodeTi92Picture(canvas, quiet, CoreText(name), TiDefaultFolder,
                                                        TiDefaultComment, kind.model);
        if (!encoded.ok())
            return ShowMessage(m_window, QtErrorText(encoded.status));
        file = QtBytes(encoded.value);
    } else {
        name = QtText(TiDefaultTokenName(kind));
        const Result<QByteArray> encoded = EncodeTiPictureImage(canvas.image(), kind, name,
                                                                QString::fromLatin1(TiDefaultComment));
        if (!encoded.ok())
            return ShowMessage(m_window, QtErrorText(encoded.status));
        file = encoded.value;
    }
    if (!mayWrite(*link, m68k ? QString::fromLatin1(TiDefaultFolder) + u'\\' + name : name))
        return;
    std::vector<std::string> sent;
    const LinkResult result = withProgress(m_window, *link, tr("Sending %1 to the %2").arg(name, modelName),
                                           [&] { return link->send(CoreBytes(file), sent); });
    ShowMessage(m_window, result.ok ? tr("%1 is on the %2 now.").arg(name, modelName) : QtText(result.message));
}

void CalculatorMenu::receivePicture()
{
    const std::unique_ptr<CalculatorLink> link = connectCalculator();
    if (!link)
        return;
    const QString modelName = QtText(link->modelName());
    std::vector<CalcVariable> pictures;
    LinkResult result = withProgress(m_window, *link, tr("Listing the pictures of the %1").arg(modelName),
                                     [&] { return link->pictures(pictures); });
    if (!result.ok)
        return ShowMessage(m_window, QtText(result.message));
    if (pictures.empty())
        return ShowMessage(m_window, tr("The %1 holds no pictures.").arg(modelName));
    QStringList names;
    for (const CalcVariable &var : pictures)
        names << QtText(var.fullName());
    bool ok = false;
    const QString chosen = QInputDialog::getItem(m_window, QString::fromLatin1(ApplicationTitle),
                                                 tr("Pictures on the %1:").arg(modelName), names, 0, false, &ok);
    if (!ok)
        return;
    const CalcVariable &var = pictures.at(std::size_t(names.indexOf(chosen)));
    Bytes file;
    result = withProgress(m_window, *link, tr("Receiving %1 from the %2").arg(QtText(var.fullName()), modelName),
                          [&] { return link->receive(var, file); });
    if (!result.ok)
        return ShowMessage(m_window, QtText(result.message));
    // The name is the calculator's: kept to letters, digits and _, as
    // receive keeps it, it can choose no other place than the file's own.
    showFile(QtBytes(file), QtText(TiFileNameOf(var.name)) + u'.' + QtText(std::string(TiPictureOfModel(*link->model()).id)));
}

bool CalculatorMenu::mayWrite(CalculatorLink &link, const QString &fullName)
{
    const QString modelName = QtText(link.modelName());
    std::vector<CalcVariable> held;
    const LinkResult listed = withProgress(m_window, link, tr("Listing the variables of the %1").arg(modelName),
                                           [&] { return link.variables(held); });
    if (!listed.ok) {
        ShowMessage(m_window, QtText(listed.message));
        return false;
    }
    // The 68k models know no case in names.
    const Qt::CaseSensitivity names = TiModelRowOf(*link.model()).layout() == TiLayout::M68k ? Qt::CaseInsensitive
                                                                                            : Qt::CaseSensitive;
    const bool there = std::any_of(held.cbegin(), held.cend(), [&](const CalcVariable &var) {
        return QtText(var.fullName()).compare(fullName, names) == 0;
    });
    if (!there)
        return true;
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(ApplicationTitle),
                    tr("%1 is already on the %2. Replace it?").arg(QtText(TiPrintableName(CoreText(fullName))), modelName),
                    QMessageBox::NoButton, m_window);
    box.setObjectName(QStringLiteral("calculatorReplace"));
    QPushButton *replace = box.addButton(tr("Replace"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    return box.clickedButton() == replace;
}

void CalculatorMenu::takeScreenshot()
{
    const std::unique_ptr<CalculatorLink> link = connectCalculator();
    if (!link)
        return;
    CalcScreen shown;
    const LinkResult result = withProgress(m_window, *link, tr("Taking the screen of the %1").arg(QtText(link->modelName())),
                                           [&] { return link->screenshot(shown); });
    if (!result.ok)
        return ShowMessage(m_window, QtText(result.message));
    Raster taken = Raster::make(shown.width, shown.height, Raster::Format::Mono);
    if (taken.isNull() || !DecodePackedBitmap(shown.bits, shown.height, shown.width, taken.line(0), taken.stride))
        return ShowMessage(m_window, QtErrorText({CodecError::OutOfMemory, {}}));
    // The canvas holds what a TI-92 picture can: the screen's top-left part.
    const QImage screen = ImageOfRaster(TopLeft(taken, Ti92::MaxWidth, Ti92::MaxHeight));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    screen.save(&buffer, "PNG");
    showFile(png, QStringLiteral("screenshot.png"));
}

void CalculatorMenu::showFile(const QByteArray &bytes, const QString &fileName)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(fileName));
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return ShowMessage(m_window, tr("No room for the picture in %1.").arg(QDir::tempPath()));
    file.close();
    m_window->loadPictureFile(file.fileName());
}
