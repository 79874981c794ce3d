// The main of every test program: runs each registered test class in turn. Arguments are
// passed to every class, so "-functions" and a test function name work as with QTest.
// "-class Name" runs only that class.
#include "TestMain.h"

#include <QApplication>
#include <QTest>

#include <utility>

namespace testsupport {
namespace {

std::vector<std::pair<const char *, TestFactory>> &registry()
{
    static std::vector<std::pair<const char *, TestFactory>> classes;
    return classes;
}

} // namespace

bool registerTestClass(const char *name, TestFactory factory)
{
    registry().emplace_back(name, std::move(factory));
    return true;
}

} // namespace testsupport

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tolvik"));
    QStringList arguments = app.arguments();
    QString onlyClass;
    const qsizetype classFlag = arguments.indexOf(QStringLiteral("-class"));
    if (classFlag >= 0 && classFlag + 1 < arguments.size()) {
        onlyClass = arguments.at(classFlag + 1);
        arguments.remove(classFlag, 2);
    }
    int failures = 0;
    for (auto &[name, factory] : testsupport::registry()) {
        if (!onlyClass.isEmpty() && onlyClass != QLatin1String(name))
            continue;
        std::unique_ptr<QObject> test = factory();
        failures += QTest::qExec(test.get(), arguments);
    }
    return failures == 0 ? 0 : 1;
}
