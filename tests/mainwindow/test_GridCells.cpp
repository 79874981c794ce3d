// The grid's cells as drawn: the selected row in the highlight colours, every other row in
// the button face with the text in the text colour.
#include "TestMain.h"
#include "mainwindow/TicketGrid.h"
#include "register/TicketTable.h"

#include <QImage>
#include <QMap>
#include <QTest>

#include <algorithm>
#include <cstdlib>

using namespace tickets;

namespace {

// The pixels inside a cell's grid lines, counted by colour.
QMap<QRgb, int> coloursInside(const QImage &image, const QRect &cell)
{
    QMap<QRgb, int> colours;
    const QRect inside = cell.adjusted(2, 2, -3, -3);
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++colours[image.pixel(x, y)];
    }
    return colours;
}

QRgb mostCommon(const QMap<QRgb, int> &colours)
{
    QRgb common = 0;
    int most = -1;
    for (auto it = colours.cbegin(); it != colours.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            common = it.key();
        }
    }
    return common;
}

} // namespace

class GridCellsTest : public QObject
{
    Q_OBJECT
private slots:
    void rowColours_data();
    void rowColours();
};

void GridCellsTest::rowColours_data()
{
    QTest::addColumn<int>("tableRow");
    QTest::addColumn<int>("background");
    QTest::addColumn<int>("text");
    QTest::newRow("selected row") << 2 << int(QPalette::Highlight)
                                  << int(QPalette::HighlightedText);
    QTest::newRow("row above") << 1 << int(QPalette::Button) << int(QPalette::Text);
    QTest::newRow("row below") << 3 << int(QPalette::Button) << int(QPalette::Text);
}

void GridCellsTest::rowColours()
{
    QFETCH(int, tableRow);
    QFETCH(int, background);
    QFETCH(int, text);
    TicketTable table;
    for (int row = 1; row <= 3; ++row) {
        table.setCell(colTicketNo, row, QStringLiteral("8888"));
        table.setCell(colClientName, row, QStringLiteral("Жукова Ш.Ш."));
    }
    mainwindow::TicketGrid grid;
    grid.setUpForTickets(&table);
    grid.resize(400, 200);
    grid.moveToRow(2);
    const QImage image = grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPalette::ColorGroup group
        = grid.isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    const QPalette palette = grid.palette();

    for (const int column : {colTicketNo, colClientName}) {
        const QMap<QRgb, int> colours
            = coloursInside(image, grid.visualRect(table.index(tableRow - 1, column)));
        QCOMPARE(QColor(mostCommon(colours)),
                 palette.color(group, QPalette::ColorRole(background)));
        // The cores of the letters are in the text colour itself, or within a few steps of
        // it where the font engine smooths every glyph (Windows').
        const QColor textColour = palette.color(group, QPalette::ColorRole(text));
        QVERIFY(std::any_of(colours.keyBegin(), colours.keyEnd(), [&](QRgb pixel) {
            return std::abs(qRed(pixel) - textColour.red()) <= 16
                && std::abs(qGreen(pixel) - textColour.green()) <= 16
                && std::abs(qBlue(pixel) - textColour.blue()) <= 16;
        }));
    }
}

TOLVIK_TEST_CLASS(GridCellsTest)
#include "test_GridCells.moc"
