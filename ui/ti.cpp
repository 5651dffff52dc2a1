#include "ui/ti.h"

#include "ui/calculatormenu.h"
#include "ui/enlargedview.h"
#include "ui/form2.h"
#include "ui/labelprogress.h"
#include "ui/messagebox.h"
#include "canvas/picturebox.h"
#include "ui/readout.h"
#include "ui/windowlook.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>

Form1::Form1(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form1"));
    // A picture file dropped anywhere on the window loads as Load picture would.
    setAcceptDrops(true);
    setWindowTitle(QString::fromLatin1(ApplicationTitle));
    setWindowIcon(ProgramWindowIcon());
    createControls();
    createActions();
    m_calculator = new CalculatorMenu(this);
    createMenus();
    // The window never changes its own size.
    setFixedSize(ClientWidth, ClientHeight + menuBar()->sizeHint().height());
}

Form1::~Form1() = default;

void Form1::createControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(ClientWidth, ClientHeight);
    SetBackground(client, LightGrey);
    setCentralWidget(client);

    const QFont font = SansFont(SmallFontPixels);

    Picture1 = new PictureBox(client);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAccessibleName(tr("Picture"));
    Picture1->move(9, 12);
    connect(Picture1, &PictureBox::pointerMoved, this, &Form1::showPointer);

    Label2 = new QLabel(tr("Informations :"), client);
    Label2->setObjectName(QStringLiteral("Label2"));
    // A label's own text is its accessible name; its role goes beside it.
    Label2->setAccessibleDescription(tr("Informations heading"));
    Label2->setGeometry(262, 15, 63, 13);
    QFont underlined = font;
    underlined.setUnderline(true);
    Label2->setFont(underlined);
    // Outline faces run a pixel taller than the 13-pixel box; set on its
    // bottom edge, the underline stays inside it.
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    SetTextColour(Label2, Navy);

    Text1 = new QPlainTextEdit(client);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(tr("Informations"));
    Text1->setGeometry(261, 33, 112, 84);
    Text1->setFont(font);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setFrameShape(QFrame::Box);
    Text1->setLineWidth(1);
    Text1->setTabChangesFocus(true);
    Text1->setAcceptDrops(false);

    Label1 = new QLabel(client);
    Label1->setObjectName(QStringLiteral("Label1"));
    MakeReadout(Label1, tr("Pointer position"));
    Label1->setGeometry(10, 118, 115, 13);
    Label1->setFont(font);

    loadl = new QLabel(client);
    loadl->setObjectName(QStringLiteral("loadl"));
    MakeReadout(loadl, tr("Save progress"));
    loadl->setGeometry(340, 2, 39, 13);
    loadl->setFont(font);
    m_progress = std::make_unique<LabelProgress>(loadl);

    // The canvas is drawn over the readout below it when it grows.
    Picture1->raise();
    setTabOrder(Picture1, Text1);
    Picture1->setFocus();
}

void Form1::createActions()
{
    const auto action = [this](const char *name, const QString &caption, QKeySequence shortcut = {}) {
        auto *item = new QAction(caption, this);
        item->setObjectName(QLatin1String(name));
        item->setShortcut(shortcut);
        return item;
    };

    M12 = action("M12", tr("Load picture..."), QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(M12, &QAction::triggered, this, &Form1::loadPicture);
    m14 = action("m14", tr("&Save picture as..."), QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(m14, &QAction::triggered, this, &Form1::savePicture);
    importAction = action("import", tr("&Import picture..."), QKeySequence(Qt::CTRL | Qt::Key_I));
    connect(importAction, &QAction::triggered, this, &Form1::importPicture);
    enlarge = action("enlarge", tr("&Enlarged view"), QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(enlarge, &QAction::triggered, this, &Form1::showEnlargedView);
    mm = action("mm", QString());
    mm->setSeparator(true);
    m3 = action("m3", tr("E&xit"));
    // At once: no question, and no window gets a chance to refuse.
    connect(m3, &QAction::triggered, qApp, [] { QCoreApplication::exit(0); });

    m21 = action("m21", tr("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(m21, &QAction::triggered, this, &Form1::copyPicture);
    m22 = action("m22", tr("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
    connect(m22, &QAction::triggered, this, &Form1::pastePicture);

    m4 = action("m4", tr("&About..."));
    connect(m4, &QAction::triggered, this, &Form1::showAbout);
}

void Form1::createMenus()
{
    m1 = menuBar()->addMenu(tr("&File"));
    m1->setObjectName(QStringLiteral("m1"));
    m1->addAction(M12);
    m1->addAction(m14);
    m1->addAction(importAction);
    m1->addAction(enlarge);
    // Every entry of the menu has a letter of its own, but the one the
    // program has always had without.
    m1->addMenu(m_calculator->menu())->setText(tr("&Calculator"));
    m1->addAction(mm);
    m1->addAction(m3);

    m2 = menuBar()->addMenu(tr("&Clipboard"));
    m2->setObjectName(QStringLiteral("m2"));
    m2->addAction(m21);
    m2->addAction(m22);

    // A command item on the bar itself, with no drop-down.
    menuBar()->addAction(m4);
}

void Form1::startUp(const QString &commandLine)
{
    Picture1->canvas().clear();
    PlaceOnScreen(this);
    show();
    // Drawn in full before a possibly long read begins.
    repaint();
    if (commandLine.isEmpty())
        return;

    openFile(commandLine, LoadWay::CommandLine);
}

void Form1::showPointer(QPoint position)
{
    ShowReadout(Label1, PointerText(position));
}

void Form1::showEnlargedView()
{
    if (!m_enlarged)
        m_enlarged = new EnlargedView(Picture1->canvas(), this);
    if (!m_enlarged->isVisible())
        m_enlarged->placeBeside(this);
    m_enlarged->show();
    m_enlarged->raise();
    m_enlarged->activateWindow();
}

void Form1::showAbout()
{
    // A fresh window each time; nothing carries over between openings.
    Form2 about(this);
    about.exec();
}
