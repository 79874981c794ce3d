// The parts of a workbook besides its sheets and styles: what the package holds and how its
// parts relate, the workbook's list of sheets, its properties, and the drawing and chart of
// a sheet's column chart.
#pragma once

#include "workbook/XlsxSheet.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace workbook {

// The part of the sheet at index of the workbook's sheets, below xl/: worksheets/sheetN.xml,
// and the part of that sheet's relationships.
QByteArray sheetPart(int index);
QByteArray sheetRelationshipsPart(int index);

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

} // namespace workbook
