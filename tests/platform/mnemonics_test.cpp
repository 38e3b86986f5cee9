// The Alt letter of a caption, read as Qt reads it.

#include "platform/mnemonics.h"

#include <QLabel>
#include <QMenuBar>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

using namespace karvo;

TEST(Mnemonics, TheLetterAfterTheFirstSingleAmpersandUpperCased)
{
    // The first single ampersand decides: "Home &E&lső" gives E and keeps the second one in the
    // text. A double ampersand is a literal one and is passed over, so "Ki && Be &kapu" gives K.
    // One at the very end has no letter to name and stays.
    const struct {
        const char* caption;
        const char* letter; // "" for none
        const char* without;
    } cases[] = {
        {"&Vissza", "V", "Vissza"},
        {"S&zerviz", "Z", "Szerviz"},
        {"Home &E&lső", "E", "Home E&lső"},
        {"Fel &előző", "E", "Fel előző"},
        {"&F7 Keresés", "F", "F7 Keresés"},
        {"Ki && Be &kapu", "K", "Ki && Be kapu"},
        {"&&Nincs", "", "&&Nincs"},
        {"Nincs betű", "", "Nincs betű"},
        {"Vége&", "", "Vége&"},
        {"Á&gyú", "G", "Ágyú"},
        {"&Újraszervezés", "Ú", "Újraszervezés"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        const QString caption = QString::fromUtf8(c.caption);
        // Without a letter the result is a null QChar, which would make a string of length one;
        // removing it leaves the empty string the table expects.
        EXPECT_EQ(QString(MnemonicLetter(caption)).remove(QChar()), QString::fromUtf8(c.letter));
        EXPECT_EQ(WithoutMnemonic(caption), QString::fromUtf8(c.without));
    }
}

TEST(Mnemonics, AFormNamesTheLettersOfAllItsButtonsBuddiedLabelsAndMenuItems)
{
    QWidget form;
    auto* menu = new QMenuBar(&form);
    menu->addAction(QStringLiteral("&Partner átvétel"))->setVisible(false);
    (new QPushButton(QStringLiteral("&Rendben"), &form))->hide();
    (new QPushButton(QStringLiteral("&Mégsem"), &form))->setEnabled(false);
    new QPushButton(QStringLiteral("F2"), &form);
    auto* label = new QLabel(QStringLiteral("&Név:"), &form);
    label->setBuddy(new QLineEdit(&form));
    new QLabel(QStringLiteral("&Cím nélkül"), &form); // no buddy: no shortcut
    // Hidden and disabled controls count too: R and P come from hidden ones, M from a disabled
    // button. "F2" has no ampersand and adds nothing.
    EXPECT_EQ(FormMnemonics(&form), (QSet<QChar>{u'R', u'M', u'N', u'P'}));
}
