// A workbook from a table of its sheets: each sheet's name, what writes its cells, whether it
// is kept or streamed, and whether it has the chart. Every part is named from the table by the
// sheet's place in it: its worksheets/sheetN.xml, its relationships, its entry in the
// workbook's list and in the content types, and its title in the document's properties.
#pragma once

#include "workbook/XlsxSheet.h"
#include "workbook/ZipWriter.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace workbook {

struct WorkbookSheet
{
    QString name;
    // Writes the sheet's cells, top to bottom. False when what they are written from fails;
    // the writer keeps the reason. A streamed sheet's writer is called twice, to measure the
    // sheet and then to stream it, and writes the same cells both times.
    std::function<bool(XlsxSheet &sheet)> write;
    // Too large to keep: measured first, then written again into the archive as it is made.
    bool streamed = false;
    // The one sheet whose writer may show the workbook's chart (XlsxSheet::showChart).
    bool hasChart = false;
};

class XlsxWorkbook
{
public:
    explicit XlsxWorkbook(std::vector<WorkbookSheet> sheets);

    // Called once: writes the kept sheets and measures the streamed ones in the table's order,
    // then completes them all, which numbers their styles in that order; the first sheet opens
    // selected. False as soon as a writer fails.
    bool prepare();
    // After prepare(): the whole archive into zip, its end included, with created as the
    // document's time. False when a writer fails (nothing more is written) or zip does.
    bool writeTo(ZipWriter &zip, const QDateTime &created);

private:
    bool writeSheet(ZipWriter &zip, std::size_t index);

    std::vector<WorkbookSheet> m_table;
    CellFormats m_formats;
    std::vector<std::unique_ptr<XlsxSheet>> m_sheets; // kept, or measured, by table index
    std::optional<ColumnChart> m_chart;
    int m_chartSheet = -1;
};

} // namespace workbook
