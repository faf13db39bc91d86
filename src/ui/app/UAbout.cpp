/*
 * Builds the About box on fixed coordinates: a logo button and an address link that open the
 * maker's home page through Links, labels holding the identity constants, and an OK button. The
 * captions that depend on the language start empty in the constructor and are filled by Set_Lang.
 * The LanguageRegistration calls Set_Lang again on each language change. showEvent centres the box
 * and gives OK the focus.
 */
#include "app/UAbout.hpp"

#include "app/Links.hpp"
#include "common/Frame.hpp"
#include "common/Identity.hpp"
#include "common/MessageService.hpp"
#include "common/Pictures.hpp"

#include <QLabel>
#include <QPushButton>

namespace tessivor::ui {

namespace {
// Places a label at a fixed position and sizes it to its text; the parent owns the label.
QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(left, top);
    l->adjustSize();
    return l;
}
} // namespace

TFAbout::TFAbout(QWidget* parent) : QDialog(parent) {
    // Gives the box a title and a close box, without minimise or maximise buttons, matching its
    // fixed size.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    applyFrameLook(this);
    setFixedSize(425, 148);

    // The program's logo fills its 81 x 81 area; a click opens the home page.
    auto* logo = new QPushButton(this);
    logo->setObjectName(QStringLiteral("Image2"));
    logo->setGeometry(32, 24, 81, 81);
    logo->setIcon(svgIcon(QStringLiteral(":/logo.svg"), QSize(81, 81)));
    logo->setIconSize(QSize(81, 81));
    logo->setCursor(Qt::PointingHandCursor);
    logo->setAccessibleName(makerAddressText());
    logo->setToolTip(makerAddressText());
    // Removes the button's frame so that only the icon shows. The dotted outline keeps keyboard
    // focus visible.
    logo->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; }"
                                       "QPushButton:focus { border: 1px dotted rgb(40,100,180); }"));
    connect(logo, &QPushButton::clicked, this, [] { openLink(makerHomePageUrl()); });

    Label1 = label(this, "Label1", QString(), 128, 24);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    label(this, "Label2", qs(std::string(SW_Desc)), 128, 39);
    Label6 = label(this, "Label6", QString(), 128, 62);
    label(this, "Label9", qs(std::string(SW_Code)), 240, 62);
    Label3 = label(this, "Label3", QString(), 128, 77);
    Label10 = label(this, "Label10", qs(std::string(Program_Version)), 240, 77);
    Label8 = label(this, "Label8", QString(), 128, 93);
    label(this, "Label12", QStringLiteral("RD48260"), 240, 93);

    auto* site = label(this, "Label4",
                       QStringLiteral("<a href=\"%1\">%2</a>").arg(makerHomePageUrl(), makerAddressText()), 316, 131);
    // The link goes through openLink rather than Qt's own handling, so the logo and the label open
    // addresses the same way.
    site->setOpenExternalLinks(false);
    connect(site, &QLabel::linkActivated, this, [](const QString& url) { openLink(url); });
    site->adjustSize();
    // Keep the address inside the box whatever the font's width.
    if (site->x() + site->width() > width() - 4) site->move(width() - 4 - site->width(), 131);

    LbButton1 = new QPushButton(this);
    LbButton1->setObjectName(QStringLiteral("LbButton1"));
    LbButton1->setGeometry(32, 115, 81, 22);
    LbButton1->setDefault(true);
    connect(LbButton1, &QPushButton::clicked, this, &QDialog::accept);
    Set_Lang();
}

void TFAbout::Set_Lang() {
    setWindowTitle(msg(6220));
    for (auto [l, row] :
         {std::pair{Label1, 6221}, std::pair{Label6, 6222}, std::pair{Label3, 6223}, std::pair{Label8, 6224}}) {
        l->setText(msg(row));
        l->adjustSize();
    }
    LbButton1->setText(msg(kButtonOk));
}

void TFAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    centerOnScreen(this);
    // Enter or Space closes the box; Tab reaches the logo and the address.
    LbButton1->setFocus(Qt::OtherFocusReason);
}

} // namespace tessivor::ui
