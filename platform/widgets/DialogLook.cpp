// The shared behaviour of the windows' controls.
#include "platform/widgets/DialogLook.h"

#include "platform/widgets/Fonts.h"
#include "platform/widgets/WindowPlacement.h"

#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>

#include <limits>

namespace platform {

namespace {

class EscapeIgnorer : public QObject
{
public:
    explicit EscapeIgnorer(QDialog &dialog)
        : QObject(&dialog)
    {
        dialog.installEventFilter(this);
    }

protected:
    // A key that no control took reaches the dialog, which would close on Esc.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel))
            return true;
        return QObject::eventFilter(watched, event);
    }
};

// The frame line at half the height of the title's text, the title on it with a gap in the
// line, as the windows were designed. The title's background hides the line behind it.
QString groupBoxSheet(const QWidget &box)
{
    const int textHeight = box.fontMetrics().height();
    return QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 2px;"
                          " margin-top: %1px; }"
                          "QGroupBox::title { subcontrol-origin: margin;"
                          " subcontrol-position: top left; left: 6px; padding: 0px 2px;"
                          " background-color: palette(window); }")
        .arg(textHeight / 2);
}

} // namespace

void ignoreEscape(QDialog &dialog)
{
    new EscapeIgnorer(dialog);
}

void liftLengthLimits(QWidget &window)
{
    for (QLineEdit *field : window.findChildren<QLineEdit *>())
        field->setMaxLength(std::numeric_limits<int>::max());
}

void fillField(QLineEdit &field, const QString &text)
{
    field.setText(text);
    field.setCursorPosition(0);
}

void setDesignedGroupBoxes(QWidget &window)
{
    for (QGroupBox *box : window.findChildren<QGroupBox *>())
        box->setStyleSheet(groupBoxSheet(*box));
}

void setUpDialog(QDialog &dialog, const QRect &designedFrame)
{
    placeWindow(dialog, designedFrame);
    dialog.setFont(windowFont());
    ignoreEscape(dialog);
    liftLengthLimits(dialog);
}

} // namespace platform
