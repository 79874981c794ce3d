// The workbook's parts in the order the archive holds them.
#include "workbook/XlsxWorkbook.h"

#include "workbook/XlsxParts.h"
#include "workbook/XlsxTheme.h"

#include <QStringList>

namespace workbook {

// Builds the workbook in two steps: prepare() runs each table's writer into an XlsxSheet, all
// sharing m_formats, and writeTo() then sends those sheets and the parts around them to the zip.
// prepare() must have succeeded first, since writeTo() relies on the chart, the style numbers and
// m_sheets, whose indexes match m_table's. A streamed table is only measured by prepare(); its
// writer runs a second time in writeSheet().
XlsxWorkbook::XlsxWorkbook(std::vector<WorkbookSheet> sheets)
    : m_table(std::move(sheets))
{
}

bool XlsxWorkbook::prepare()
{
    for (std::size_t i = 0; i < m_table.size(); ++i) {
        auto sheet = std::make_unique<XlsxSheet>(m_formats);
        if (i == 0)
            sheet->select();
        if (m_table[i].streamed)
            sheet->measureOnly();
        if (!m_table[i].write(*sheet))
            return false;
        Q_ASSERT(m_table[i].hasChart || !sheet->chart());
        // The chart is known only after write() has run. It is copied so that the table's name can
        // be filled in, and its index later names the relationships part.
        if (m_table[i].hasChart && sheet->chart()) {
            m_chart = sheet->chart();
            m_chart->sheetName = m_table[i].name;
            m_chartSheet = int(i);
        }
        m_sheets.push_back(std::move(sheet));
    }
    // This also numbers the formats of the measured sheets, which their streamed second run needs
    // to find in place.
    for (const auto &sheet : m_sheets)
        sheet->complete();
    return true;
}

bool XlsxWorkbook::writeSheet(ZipWriter &zip, std::size_t index)
{
    const QByteArray name = "xl/" + sheetPart(int(index));
    if (!m_table[index].streamed)
        return m_sheets[index]->writeTo(zip, name);
    XlsxSheet streamed(m_formats);
    // The second run must write the same cells as the measured one, because the head sent first
    // already states their extent and widths.
    return streamed.startStream(zip, name, m_sheets[index]->headXml())
        && m_table[index].write(streamed) && streamed.endStream();
}

bool XlsxWorkbook::writeTo(ZipWriter &zip, const QDateTime &created)
{
    QStringList names;
    for (const WorkbookSheet &sheet : m_table)
        names << sheet.name;
    const int count = int(names.size());
    bool written = zip.addEntry("[Content_Types].xml", contentTypesXml(count, m_chart.has_value()))
        && zip.addEntry("_rels/.rels", packageRelationshipsXml())
        && zip.addEntry("xl/_rels/workbook.xml.rels", workbookRelationshipsXml(count));
    for (std::size_t i = 0; i < m_table.size() && written; ++i)
        written = writeSheet(zip, i);
    written = written && zip.addEntry("xl/workbook.xml", workbookXml(names));
    if (m_chart) {
        written = written && zip.addEntry("xl/charts/chart1.xml", chartXml(*m_chart))
            && zip.addEntry("xl/drawings/drawing1.xml", drawingXml(*m_chart));
    }
    written = written && zip.addEntry("xl/theme/theme1.xml", QByteArrayView(kWorkbookTheme))
        && zip.addEntry("xl/styles.xml", m_formats.stylesXml());
    if (m_chart) {
        written = written
            && zip.addEntry("xl/" + sheetRelationshipsPart(m_chartSheet),
                            sheetDrawingRelationshipsXml())
            && zip.addEntry("xl/drawings/_rels/drawing1.xml.rels", drawingRelationshipsXml());
    }
    // finish() writes the central directory, so it follows the last entry and is not reached once
    // a part has failed.
    return written && zip.addEntry("docProps/core.xml", coreXml(created.toUTC()))
        && zip.addEntry("docProps/app.xml", documentPropertiesXml(names)) && zip.finish();
}

} // namespace workbook
