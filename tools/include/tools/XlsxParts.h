// The parts of a workbook besides its sheets and styles: what the package holds and how its
// parts relate, the workbook's list of sheets, its properties, and the drawing and chart of
// the earnings per month.
#pragma once

#include "tools/XlsxSheet.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tools {

// A column chart of one column of a sheet against its first, over a run of rows, placed from
// a cell of the sheet and scaled from the usual chart size.
struct ColumnChart
{
    QString title;
    QString sheetName;
    SheetRow firstRow = 0;
    SheetRow lastRow = 0;
    int categoryColumn = 0;
    int valueColumn = 0;
    QByteArray categoryFormat;
    SheetRow anchorRow = 0;
    int anchorColumn = 0;
    double xScale = 1;
    double yScale = 1;
};

QByteArray contentTypesXml(int sheets, bool withChart);
QByteArray packageRelationshipsXml();
QByteArray workbookRelationshipsXml(int sheets);
QByteArray workbookXml(const QStringList &sheetNames);
QByteArray documentPropertiesXml(const QStringList &sheetNames);
// The created and modified time, in UTC.
QByteArray coreXml(const QDateTime &created);
QByteArray drawingRelationshipsXml();
QByteArray sheetDrawingRelationshipsXml();
QByteArray drawingXml(const ColumnChart &chart);
QByteArray chartXml(const ColumnChart &chart);

} // namespace tools
