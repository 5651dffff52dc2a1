#include "ui/form2.h"

#include "ui/windowlook.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

QLabel *centredLabel(const QString &name, const QString &text, const QRect &geometry,
                     const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

} // namespace

Form2::Form2(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Form2"));
    setAccessibleName(tr("About TI-92 Corvane"));
    setModal(true);
    setFixedSize(ClientWidth + 2 * BorderWidth, ClientHeight + 2 * BorderWidth);

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    m_client->setGeometry(BorderWidth, BorderWidth, ClientWidth, ClientHeight);
    // The system's window colour, normally white, which the photograph's
    // own white background blends into.
    SetBackground(m_client, palette().color(QPalette::Base));

    Command1 = new QPushButton(tr("&OK"), m_client);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(254, 104, 79, 23);
    // Neither the window's default button nor an auto-default one (Qt would
    // keep the first auto-default button as the default once the focus
    // left it): Enter closes only while the button has the focus.
    Command1->setDefault(false);
    Command1->setAutoDefault(false);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);

    const QPixmap photo(QStringLiteral(":/ti92photo.bmp"));
    Picture1 = new QLabel(m_client);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAccessibleName(tr("TI-92 calculator"));
    Picture1->setPixmap(photo);
    Picture1->setGeometry(QRect(QPoint(4, 4), photo.size()));
    Picture1->setFocusPolicy(Qt::TabFocus);

    const QFont small = SansFont(SmallFontPixels);
    Label3 = centredLabel(QStringLiteral("Label3"), tr("Written by the Corvane team"),
                          QRect(206, 64, 171, 15), small, m_client);
    Label1 = centredLabel(QStringLiteral("Label1"), tr("Corvane for TI-92"),
                          QRect(188, 8, 197, 23), SansFont(TitleFontPixels, true), m_client);
    SetTextColour(Label1, Navy);
    Label2 = centredLabel(QStringLiteral("Label2"), tr("Version %1").arg(QStringLiteral(CORVANE_ABOUT_VERSION)),
                          QRect(214, 42, 153, 15), small, m_client);

    setTabOrder(Command1, Picture1);
    Command1->setFocus();

    PlaceOnScreen(this);
}

void Form2::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (Command1->hasFocus() && event->modifiers() == Qt::NoModifier) {
            Command1->click();
            return;
        }
        break;
    }
    QDialog::keyPressEvent(event);
}

void Form2::paintEvent(QPaintEvent *)
{
    // A dialog frame of two lines with the face colour between them.
    QPainter painter(this);
    const QRect outer = rect();
    painter.fillRect(outer, LightGrey);
    painter.setPen(Qt::black);
    painter.drawRect(outer.adjusted(0, 0, -1, -1));
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(outer.adjusted(BorderWidth - 1, BorderWidth - 1, -BorderWidth, -BorderWidth));
}
