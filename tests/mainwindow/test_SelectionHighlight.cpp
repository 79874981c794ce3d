// The grid's selected row stays marked, in every style the platform has, while the focus is
// elsewhere: in the search field after a search, and behind the confirmation box that asks
// whether to delete it. Checked on the pixels the grid draws, against the row as it looks
// while the grid itself has the focus, with each style's own colours and with those of
// Windows' system palette, whose inactive selection colour is the button face the grid's
// cells are drawn in.
#include "MainWindowHarness.h"
#include "TestMain.h"
#include "TicketFixtures.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

using namespace tickets;

namespace {

constexpr int kTickets = 5;
constexpr int kFound = 3; // the row the search for "33" finds

// What the grid shows of one row: the middle of its IMEI cell, which these tickets leave
// empty, so only the cell's background is there; the current cell (and its focus frame) is
// in another column.
QRgb cellBackground(const testsupport::MainWindowHarness &app, const QImage &grid, int row)
{
    const QModelIndex cell = app.grid->model()->index(row - 1, colImei);
    const QPoint at = app.grid->viewport()->mapTo(app.grid, app.grid->visualRect(cell).center());
    return grid.pixel(at * grid.devicePixelRatio());
}

QImage grabGrid(const testsupport::MainWindowHarness &app)
{
    return app.grid->grab().toImage();
}

QString colour(QRgb rgb)
{
    return QColor(rgb).name();
}

} // namespace

class SelectionHighlightTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void selectedRowMarkedWithoutTheFocus_data();
    void selectedRowMarkedWithoutTheFocus();

private:
    QString m_style;
    QPalette m_palette;
};

void SelectionHighlightTest::initTestCase()
{
    m_style = QApplication::style()->name();
    m_palette = QApplication::palette();
}

void SelectionHighlightTest::cleanup()
{
    QApplication::setStyle(m_style);
    QApplication::setPalette(m_palette);
    QCOMPARE(testsupport::visibleTopLevelWindows(), QStringList());
}

void SelectionHighlightTest::selectedRowMarkedWithoutTheFocus_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("windowsColours");
    // Every style this platform's Qt has: Fusion and Windows everywhere, Windows' themed
    // styles on Windows.
    for (const QString &style : QStyleFactory::keys()) {
        for (const char *where : {"after search", "behind confirm"}) {
            for (const bool windowsColours : {false, true}) {
                QTest::addRow("%s, %s%s", qPrintable(style), where,
                              windowsColours ? ", Windows' colours" : "")
                    << style << QString::fromLatin1(where) << windowsColours;
            }
        }
    }
}

void SelectionHighlightTest::selectedRowMarkedWithoutTheFocus()
{
    QFETCH(QString, style);
    QFETCH(QString, where);
    QFETCH(bool, windowsColours);
    QApplication::setStyle(style);
    if (windowsColours) {
        QPalette colours = QApplication::palette();
        colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Button));
        colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                         colours.color(QPalette::Inactive, QPalette::Text));
        QApplication::setPalette(colours);
    }
    testsupport::MainWindowHarness app;
    QVERIFY(app.start(testsupport::ticketsNumberedByElevens(kTickets)));

    // The look of a selected row while the grid has the focus in the active window.
    app.clickRow(kFound);
    QVERIFY(app.grid->hasFocus());
    QVERIFY(app.form->isActiveWindow());
    const QImage focused = grabGrid(app);
    const QRgb selected = cellBackground(app, focused, kFound);
    const QRgb plain = cellBackground(app, focused, kFound + 1);
    QVERIFY2(selected != plain, qPrintable(colour(selected)));

    // Away from the found row, then the search brings the selection back to it.
    app.clickRow(1);
    auto *search = app.control<QLineEdit>("Edit1");
    search->setFocus();
    testsupport::typeText(search, QStringLiteral("33"));
    QCOMPARE(app.form->vars().SelectedRow, kFound);
    QVERIFY(search->hasFocus());

    QImage seen;
    bool boxActive = false;
    bool formActive = true;
    if (where == u"after search") {
        seen = grabGrid(app);
    } else {
        app.answerer.handleWith([&](QWidget *box) {
            boxActive = QTest::qWaitFor([box] { return box->isActiveWindow(); });
            formActive = app.form->isActiveWindow();
            seen = grabGrid(app);
            auto *message = qobject_cast<QMessageBox *>(box);
            QVERIFY(message);
            for (QAbstractButton *button : message->buttons()) {
                if (button->text() == u"Cancel")
                    button->click();
            }
        });
        QTest::keyClick(search, Qt::Key_Delete);
        QTRY_VERIFY(app.answerer.settled());
        TOLVIK_VERIFY_ALL_ANSWERED(app.answerer);
        QVERIFY(boxActive);
        QVERIFY(!formActive);
        QCOMPARE(app.form->vars().RecordCount, kTickets);
    }
    QVERIFY(!seen.isNull());
    // Only the focus moved: it is still in the search field, and the grid did not take it.
    QVERIFY(!app.grid->hasFocus());
    QCOMPARE(app.form->focusWidget(), search);
    QCOMPARE(colour(cellBackground(app, seen, kFound)), colour(selected));
    QCOMPARE(colour(cellBackground(app, seen, kFound + 1)), colour(plain));
    QCOMPARE(colour(cellBackground(app, seen, 1)), colour(plain));
}

TOLVIK_TEST_CLASS(SelectionHighlightTest)

#include "test_SelectionHighlight.moc"
