// LibreOffice run headless to open a table and save it as flat OpenDocument XML, and a
// reader of that XML: what a spreadsheet user sees in each cell, and of what type it is.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace libreoffice {

// soffice on the PATH, or empty when LibreOffice is not installed.
QString program();

// Converts input to a .fods file in a new folder under outputFolder, with a fresh profile
// of its own, so that it works as any user, root included, and without a display. filter
// is the import filter with its options, or empty for the default one. Returns the path
// of the .fods file, or empty with what went wrong in *error.
QString convertToFlatOds(const QString &input, const QString &filter, const QString &outputFolder,
                         QString *error);

struct Cell
{
    QString type; // office:value-type: "string", "float", "date", or empty for none
    QString value; // office:value or office:date-value
    QString text; // what the cell shows: its paragraphs joined with "\n"
    bool bold = false;
};

struct Sheet
{
    QString name;
    QList<QList<Cell>> rows; // trailing empty cells and rows dropped
    // The cell ranges that each chart on the sheet shows, as LibreOffice names them
    // ("'Sheet'.A2:'Sheet'.A13 'Sheet'.F2:'Sheet'.F13"); the chart's own contents are skipped.
    QStringList chartRanges;
};

QList<Sheet> readFlatOds(const QString &path, QString *error);

// The sheets of input as LibreOffice opens it with filter: convertToFlatOds, then readFlatOds.
// None, with what went wrong in *error, when either fails.
std::optional<QList<Sheet>> openSheets(const QString &input, const QString &filter,
                                       const QString &outputFolder, QString *error);

} // namespace libreoffice
