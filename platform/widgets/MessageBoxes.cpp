// Message boxes with the captions, icons and buttons the program's users know.
#include "platform/widgets/MessageBoxes.h"

#include "platform/Cp1251.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform {
namespace {

// The modal window comes first, so a box opened from a dialog belongs to that dialog. With no
// active window the result is null and the box has no parent.
QWidget *activeParent()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

} // namespace

void ShowMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf16(kApplicationTitle), text,
                    QMessageBox::NoButton, activeParent());
    box.setObjectName(QStringLiteral("ShowMessage"));
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    // Esc and closing the box by its title bar count as pressing this button.
    box.setEscapeButton(ok);
    box.exec();
}

bool ConfirmYesCancel(const QString &text)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::NoButton,
                    activeParent());
    box.setObjectName(QStringLiteral("ConfirmYesCancel"));
    QPushButton *yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    // The box has only buttons of its own, so the answer is read from the button clicked; Esc
    // gives the escape button, cancel, and so false.
    return box.clickedButton() == yes;
}

// "Done" becomes "Done."; "Done." and "Done!" stay, as '.' is not above itself and '!' (0x21) is
// below it (0x2E). '?' (0x3F) is above it, so a question gets the full stop too.
QString errorBoxText(const QString &message)
{
    if (message.isEmpty())
        return message;
    // Cyrillic letters have codes from 0x80 up, which a signed char would hold as negative
    // numbers, below '.'; hence the cast.
    const auto last = static_cast<unsigned char>(cp1251Byte(message.back()));
    return last > '.' ? message + u'.' : message;
}

void ShowErrorBox(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, QString::fromUtf16(kApplicationTitle),
                    errorBoxText(text), QMessageBox::NoButton, activeParent());
    box.setObjectName(QStringLiteral("ErrorBox"));
    QPushButton *ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    box.exec();
}

} // namespace platform
