// The user's Windows regional settings: number texts take the decimal separator from them,
// dates stay DD.MM.YYYY whatever the short date format says, times keep their seconds. Each
// case sets the user's settings, then reads the texts in a program started afterwards, as
// the program reads them at its start; the settings are put back after each.
#include "DriverProcess.h"
#include "TestMain.h"
#include "TestSupport.h"

#include <QProcess>
#include <QTest>

#include <windows.h>

namespace {

// The length that Windows returns counts the closing null, so "," comes back as 2 and one
// character is kept. A failed call returns 0 and gives an empty string, which init() takes as an
// error.
QString userSetting(LCTYPE type)
{
    wchar_t value[128] = {};
    const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, value, 128);
    return length > 0 ? QString::fromWCharArray(value, length - 1) : QString();
}

// This changes the settings of the user who runs the test, not only of this process, and they
// outlast it; hence the saving in init() and the restoring in cleanup().
bool setUserSetting(LCTYPE type, const QString &value)
{
    return SetLocaleInfoW(LOCALE_USER_DEFAULT, type, value.toStdWString().c_str()) != 0;
}

} // namespace

class RegionalSettingsTest : public QObject
{
    Q_OBJECT

    QString m_decimal;
    QString m_shortDate;
    QString m_shortTime;

private slots:
    // Runs before each row. When a value cannot be read the row is not run, so no setting is
    // replaced without its old value at hand.
    void init()
    {
        m_decimal = userSetting(LOCALE_SDECIMAL);
        m_shortDate = userSetting(LOCALE_SSHORTDATE);
        m_shortTime = userSetting(LOCALE_SSHORTTIME);
        QVERIFY(!m_decimal.isEmpty() && !m_shortDate.isEmpty() && !m_shortTime.isEmpty());
    }
    // Qt Test calls this after a row whose check failed too, so the restoring belongs here and not
    // at the end of the test, which a failed check leaves early.
    void cleanup()
    {
        setUserSetting(LOCALE_SDECIMAL, m_decimal);
        setUserSetting(LOCALE_SSHORTDATE, m_shortDate);
        setUserSetting(LOCALE_SSHORTTIME, m_shortTime);
    }

    void textsFollowTheSettings_data()
    {
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("shortDate");
        QTest::addColumn<QString>("shortTime");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("time");
        // The short time format has no seconds, yet they are expected; its single H gives the hour
        // without a leading zero, 7:08:09, where HH gives 07:08:09.
        QTest::newRow("Russian") << ","
                                 << "dd.MM.yyyy"
                                 << "H:mm"
                                 << "2,5"
                                 << "7:08:09";
        QTest::newRow("point, ISO dates") << "."
                                          << "yyyy-MM-dd"
                                          << "HH:mm"
                                          << "2.5"
                                          << "07:08:09";
        // A separator that is neither comma nor point shows that the text takes it from the
        // setting. The format here has seconds already, and they must not appear twice.
        QTest::newRow("own separator, slashes") << "·"
                                                << "M/d/yyyy"
                                                << "HH:mm:ss"
                                                << "2·5"
                                                << "07:08:09";
    }
    void textsFollowTheSettings()
    {
        QFETCH(QString, decimal);
        QFETCH(QString, shortDate);
        QFETCH(QString, shortTime);
        QFETCH(QString, number);
        QFETCH(QString, time);
        QVERIFY(setUserSetting(LOCALE_SDECIMAL, decimal));
        QVERIFY(setUserSetting(LOCALE_SSHORTDATE, shortDate));
        QVERIFY(setUserSetting(LOCALE_SSHORTTIME, shortTime));
        // Reading the separator back makes sure that the change took hold before the driver is
        // judged by it.
        QCOMPARE(userSetting(LOCALE_SDECIMAL), decimal);

        testsupport::WorkingFolder folder;
        QProcess driver;
        // Started only after the settings are in place, since the driver reads them at its start.
        win32test::startDriver(driver, {QStringLiteral("formats")});
        QVERIFY2(driver.waitForFinished(20000), qPrintable(driver.errorString()));
        QCOMPARE(driver.exitCode(), 0);
        const QStringList lines
            = QString::fromUtf8(driver.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0].trimmed(), number);
        // The same in every row: the formats set would give 2009-03-05 in the second and 3/5/2009
        // in the third if the date followed them. Trimming drops a carriage return left before the
        // line feed.
        QCOMPARE(lines[1].trimmed(), QStringLiteral("05.03.2009"));
        QCOMPARE(lines[2].trimmed(), time);
    }
};

TOLVIK_TEST_CLASS(RegionalSettingsTest)
#include "test_RegionalSettings.moc"
