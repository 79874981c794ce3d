// The application set-up that every test program shares.
#include "TestMain.h"

namespace testsupport {

void prepareApplication(QApplication &app)
{
    app.setApplicationName(QStringLiteral("Tolvik"));
}

} // namespace testsupport
