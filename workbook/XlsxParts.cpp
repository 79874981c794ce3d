// The fixed and nearly fixed parts of the workbook, as the spreadsheets expect them.
#include "workbook/XlsxParts.h"

#include <QTimeZone>

namespace workbook {
namespace {

// Builds the small XML parts of the workbook package as byte arrays: content types, relationships,
// workbook, properties, drawing and chart. The public part builders start from the shared
// declaration, append literal markup with a few values set into it, and return the finished part;
// nothing is kept between calls. The parts find one another by path and by relationship id, so a
// path or id written in one function has its counterpart in another. The chart is reached in
// steps: sheet relationships to drawing, drawing relationships to chart, and chart formulas back
// to the sheet's cells.
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr char kRelationships[]
    = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
// Ends in a slash, as officeType puts the relationship's short name straight after it.
constexpr char kOfficeRelationship[]
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// The usual chart: 480 by 288 pixels; the sheet's columns and rows it lies over have the
// default sizes of 64 and 20 pixels.
constexpr double kChartWidth = 480;
constexpr double kChartHeight = 288;
constexpr double kColumnPixels = 64;
constexpr double kRowPixels = 20;
// A drawing measures in EMU, 914400 to the inch; at 96 pixels to the inch that is 9525 for one
// pixel.
constexpr double kEmuPerPixel = 9525;

void appendNumber(QByteArray &out, qint64 value)
{
    out += QByteArray::number(value);
}

// cellText makes UTF-8 and escapes control characters, then appendXmlText replaces ampersands and
// angle brackets. Double quotes stay as they are, so this is for the text of an element; a value
// inside an attribute needs appendXmlAttribute.
void appendText(QByteArray &out, const QString &text)
{
    appendXmlText(out, cellText(text));
}

// Neither type nor target is escaped here, so both must be free of quotes, ampersands and angle
// brackets; the callers pass fixed texts and part names made from a number. The id must be unique
// within its relationships part, as other parts name the target by it.
void appendRelationship(QByteArray &out, int id, const char *type, const QByteArray &target)
{
    out += "<Relationship Id=\"rId";
    appendNumber(out, id);
    out += "\" Type=\"";
    out += type;
    out += "\" Target=\"";
    out += target;
    out += "\"/>";
}

QByteArray officeType(const char *name)
{
    return QByteArray(kOfficeRelationship) + name;
}

// A part's relationships of one, rId1, to target.
QByteArray onlyRelationshipXml(const char *type, const QByteArray &target)
{
    QByteArray xml = kDeclaration;
    xml += kRelationships;
    // The array from officeType is a temporary that lives until this call ends. That is long
    // enough, as its characters are copied into xml, but a pointer to them must not be kept.
    appendRelationship(xml, 1, officeType(type), target);
    xml += "</Relationships>";
    return xml;
}

// A sheet's range as a formula names it: 'Sheet name'!$A$2:$A$9.
QByteArray rangeFormula(const ColumnChart &chart, int column)
{
    QByteArray out = "'";
    // The sheet name stands between apostrophes, so one inside it is doubled: Tom's becomes
    // 'Tom''s'. Left single, it would end the name early.
    out += cellText(chart.sheetName).replace('\'', "''");
    out += "'!";
    // Rows and columns count from zero here and appendCellName adds the one: row 1, column 0 gives
    // $A$2. A range of a single row is written as that one cell, without a colon.
    appendCellName(out, chart.firstRow, column, true);
    if (chart.lastRow != chart.firstRow) {
        out += ':';
        appendCellName(out, chart.lastRow, column, true);
    }
    // The finished formula is escaped as a whole, since the sheet name may hold an ampersand or
    // angle bracket. The result is ready for an element's text; escaping it again would spoil it.
    QByteArray escaped;
    appendXmlText(escaped, out);
    return escaped;
}

} // namespace

// Index counts from zero and file names from one, so index 0 is sheet1.xml. The path is relative
// to the xl folder: the workbook's relationships use it as it is, while contentTypesXml puts /xl/
// before it.
QByteArray sheetPart(int index)
{
    return "worksheets/sheet" + QByteArray::number(index + 1) + ".xml";
}

// A part's relationships are looked for in a _rels folder beside it, under its own file name with
// .rels added. This must therefore follow sheetPart when that changes.
QByteArray sheetRelationshipsPart(int index)
{
    return "worksheets/_rels/sheet" + QByteArray::number(index + 1) + ".xml.rels";
}

QByteArray contentTypesXml(int sheets, bool withChart)
{
    const QByteArray office = "application/vnd.openxmlformats-officedocument.";
    QByteArray xml = kDeclaration;
    xml += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    // The word override is special to C++ only after a member function's declarator, so it can
    // name this lambda. Part names given to it are absolute in the package and begin with a slash,
    // unlike relationship targets.
    const auto override = [&](const QByteArray &part, const QByteArray &type) {
        xml += "<Override PartName=\"" + part + "\" ContentType=\"" + type + "\"/>";
    };
    override("/docProps/app.xml", office + "extended-properties+xml");
    override("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
    override("/xl/styles.xml", office + "spreadsheetml.styles+xml");
    override("/xl/theme/theme1.xml", office + "theme+xml");
    override("/xl/workbook.xml", office + "spreadsheetml.sheet.main+xml");
    // The count must match the sheets really put into the package, numbered as sheetPart numbers
    // them.
    for (int i = 0; i < sheets; ++i)
        override("/xl/" + sheetPart(i), office + "spreadsheetml.worksheet+xml");
    // One drawing and one chart at most, under the names that the two drawing relationship
    // functions point to. Their .rels parts need no entry, as the default for that extension
    // covers them.
    if (withChart) {
        override("/xl/charts/chart1.xml", office + "drawingml.chart+xml");
        override("/xl/drawings/drawing1.xml", office + "drawing+xml");
    }
    xml += "</Types>";
    return xml;
}

QByteArray packageRelationshipsXml()
{
    QByteArray xml = kDeclaration;
    xml += kRelationships;
    // Targets here are relative to the root of the package, hence the xl and docProps folders in
    // them.
    appendRelationship(xml, 1, officeType("officeDocument"), "xl/workbook.xml");
    appendRelationship(
        xml, 2,
        "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
        "docProps/core.xml");
    appendRelationship(xml, 3, officeType("extended-properties"), "docProps/app.xml");
    xml += "</Relationships>";
    return xml;
}

QByteArray workbookRelationshipsXml(int sheets)
{
    QByteArray xml = kDeclaration;
    xml += kRelationships;
    // Sheets take the ids from 1 on, because workbookXml names sheet i as rId i + 1; the theme and
    // styles follow. With three sheets they are rId1 to rId3, the theme rId4 and the styles rId5.
    // Changing the order here without workbookXml would make sheet entries point to the wrong
    // parts.
    for (int i = 0; i < sheets; ++i)
        appendRelationship(xml, i + 1, officeType("worksheet"), sheetPart(i));
    appendRelationship(xml, sheets + 1, officeType("theme"), "theme/theme1.xml");
    appendRelationship(xml, sheets + 2, officeType("styles"), "styles.xml");
    xml += "</Relationships>";
    return xml;
}

QByteArray workbookXml(const QStringList &sheetNames)
{
    QByteArray xml = kDeclaration;
    xml += "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<fileVersion appName=\"xl\" lastEdited=\"4\" lowestEdited=\"4\" rupBuild=\"4505\"/>"
           "<workbookPr defaultThemeVersion=\"124226\"/><bookViews><workbookView xWindow=\"240\" "
           "yWindow=\"15\" windowWidth=\"16095\" windowHeight=\"9660\"/></bookViews><sheets>";
    for (int i = 0; i < sheetNames.size(); ++i) {
        xml += "<sheet name=\"";
        // The name stands in an attribute, so double quotes must be escaped as well, which
        // appendText would not do.
        appendXmlAttribute(xml, cellText(sheetNames[i]));
        xml += "\" sheetId=\"";
        appendNumber(xml, i + 1);
        xml += "\" r:id=\"rId";
        appendNumber(xml, i + 1);
        xml += "\"/>";
    }
    // fullCalcOnLoad has the spreadsheet calculate formulas when it opens the workbook.
    xml += "</sheets><calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>";
    return xml;
}

QByteArray documentPropertiesXml(const QStringList &sheetNames)
{
    QByteArray xml = kDeclaration;
    xml += "<Properties "
           "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
           "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
           "<Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity>"
           "<ScaleCrop>false</ScaleCrop><HeadingPairs><vt:vector size=\"2\" "
           "baseType=\"variant\"><vt:variant><vt:lpstr>Worksheets</vt:lpstr></vt:variant>"
           "<vt:variant><vt:i4>";
    // The number of names is written twice, as the count under the Worksheets heading and as the
    // size of the vector of titles; both must equal the number of entries the loop writes.
    appendNumber(xml, sheetNames.size());
    xml += "</vt:i4></vt:variant></vt:vector></HeadingPairs><TitlesOfParts><vt:vector size=\"";
    appendNumber(xml, sheetNames.size());
    xml += "\" baseType=\"lpstr\">";
    for (const QString &name : sheetNames) {
        xml += "<vt:lpstr>";
        appendText(xml, name);
        xml += "</vt:lpstr>";
    }
    xml += "</vt:vector></TitlesOfParts><Company></Company><LinksUpToDate>false</LinksUpToDate>"
           "<SharedDoc>false</SharedDoc><HyperlinksChanged>false</HyperlinksChanged>"
           "<AppVersion>12.0000</AppVersion></Properties>";
    return xml;
}

QByteArray coreXml(const QDateTime &created)
{
    // The Z in the format is plain text, not a conversion, so the time must be turned to UTC
    // first: 14:30 at two hours ahead of UTC is written as 12:30:00Z.
    const QByteArray time = created.toTimeZone(QTimeZone::utc())
                                .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))
                                .toLatin1();
    QByteArray xml = kDeclaration;
    xml += "<cp:coreProperties "
           "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
           "xmlns:dcterms=\"http://purl.org/dc/terms/\" "
           "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:creator></dc:creator>"
           "<cp:lastModifiedBy></cp:lastModifiedBy><dcterms:created xsi:type=\"dcterms:W3CDTF\">";
    xml += time;
    xml += "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">";
    xml += time;
    xml += "</dcterms:modified></cp:coreProperties>";
    return xml;
}

// The target is resolved from the sheet's folder, xl/worksheets, so it climbs to xl first. Its
// rId1 is the id that XlsxSheet::tailXml gives the drawing element.
QByteArray sheetDrawingRelationshipsXml()
{
    return onlyRelationshipXml("drawing", "../drawings/drawing1.xml");
}

// Resolved from xl/drawings in the same way; rId1 is what the graphic frame in drawingXml refers
// to.
QByteArray drawingRelationshipsXml()
{
    return onlyRelationshipXml("chart", "../charts/chart1.xml");
}

QByteArray drawingXml(const ColumnChart &chart)
{
    // The chart's far corner: the cells it covers counted off its size, the rest an offset
    // into the last one.
    double width = kChartWidth * chart.xScale;
    double height = kChartHeight * chart.yScale;
    int lastColumn = chart.anchorColumn;
    qint64 lastRow = chart.anchorRow;
    // At scale 1 the width of 480 covers seven columns of 64 and leaves 32, so a chart anchored in
    // column 5 ends 32 pixels into column 12. The height of 288 covers fourteen rows of 20 and
    // leaves 8. A size that ends exactly on a cell's edge gives offset 0 in the next cell, since
    // the comparison includes equality.
    while (width >= kColumnPixels) {
        width -= kColumnPixels;
        ++lastColumn;
    }
    while (height >= kRowPixels) {
        height -= kRowPixels;
        ++lastRow;
    }
    // Offsets are whole numbers in the XML, so a fraction is cut off: 32 pixels give 304800, 8
    // pixels 76200.
    const auto emu = [](double pixels) {
        return qint64(pixels * kEmuPerPixel);
    };

    QByteArray xml = kDeclaration;
    xml += "<xdr:wsDr "
           "xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><xdr:twoCellAnchor>"
           "<xdr:from><xdr:col>";
    appendNumber(xml, chart.anchorColumn);
    xml += "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>";
    appendNumber(xml, chart.anchorRow);
    xml += "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>";
    appendNumber(xml, lastColumn);
    xml += "</xdr:col><xdr:colOff>";
    appendNumber(xml, emu(width));
    xml += "</xdr:colOff><xdr:row>";
    appendNumber(xml, lastRow);
    xml += "</xdr:row><xdr:rowOff>";
    appendNumber(xml, emu(height));
    // The frame's own position and size stay zero, as the two anchor cells above place the chart.
    xml += "</xdr:rowOff></xdr:to><xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr>"
           "<xdr:cNvPr id=\"2\" name=\"Chart 1\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr>"
           "<xdr:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic>"
           "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
           "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
           "r:id=\"rId1\"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/>"
           "</xdr:twoCellAnchor></xdr:wsDr>";
    return xml;
}

QByteArray chartXml(const ColumnChart &chart)
{
    QByteArray xml = kDeclaration;
    xml += "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<c:lang val=\"en-US\"/><c:chart><c:title><c:tx><c:rich><a:bodyPr/><a:lstStyle/><a:p>"
           "<a:pPr><a:defRPr/></a:pPr><a:r><a:rPr lang=\"en-US\"/><a:t>";
    appendText(xml, chart.title);
    xml += "</a:t></a:r></a:p></c:rich></c:tx><c:layout/></c:title><c:plotArea><c:layout/>"
           "<c:barChart><c:barDir val=\"col\"/><c:grouping val=\"clustered\"/><c:ser>"
           "<c:idx val=\"0\"/><c:order val=\"0\"/><c:cat><c:numRef><c:f>";
    // The series holds formulas without cached values, so the chart's figures come from the
    // sheet's cells. Both ranges share the chart's first and last row, which keeps categories and
    // values paired.
    xml += rangeFormula(chart, chart.categoryColumn);
    xml += "</c:f></c:numRef></c:cat><c:val><c:numRef><c:f>";
    xml += rangeFormula(chart, chart.valueColumn);
    // The two axis ids tie the chart together: the bar chart lists both, and each axis states its
    // own and names the other as the one it crosses. They must be changed in all these places at
    // once.
    xml += "</c:f></c:numRef></c:val></c:ser><c:axId val=\"50010001\"/><c:axId val=\"50010002\"/>"
           "</c:barChart><c:catAx><c:axId val=\"50010001\"/><c:scaling><c:orientation "
           "val=\"minMax\"/></c:scaling><c:axPos val=\"b\"/><c:numFmt formatCode=\"";
    // The format is already bytes, so it skips cellText and is only escaped for the attribute.
    // With sourceLinked 0 the category axis uses it whatever the cells' own format; the value axis
    // has sourceLinked 1 and follows its cells.
    appendXmlAttribute(xml, chart.categoryFormat);
    xml += "\" sourceLinked=\"0\"/><c:tickLblPos val=\"nextTo\"/><c:crossAx val=\"50010002\"/>"
           "<c:crosses val=\"autoZero\"/><c:auto val=\"1\"/><c:lblAlgn val=\"ctr\"/>"
           "<c:lblOffset val=\"100\"/></c:catAx><c:valAx><c:axId val=\"50010002\"/><c:scaling>"
           "<c:orientation val=\"minMax\"/></c:scaling><c:axPos val=\"l\"/><c:majorGridlines/>"
           "<c:numFmt formatCode=\"General\" sourceLinked=\"1\"/><c:tickLblPos val=\"nextTo\"/>"
           "<c:crossAx val=\"50010001\"/><c:crosses val=\"autoZero\"/><c:crossBetween "
           "val=\"between\"/></c:valAx></c:plotArea><c:plotVisOnly val=\"1\"/></c:chart>"
           "<c:printSettings><c:headerFooter/><c:pageMargins b=\"0.75\" l=\"0.7\" r=\"0.7\" "
           "t=\"0.75\" header=\"0.3\" footer=\"0.3\"/><c:pageSetup/></c:printSettings>"
           "</c:chartSpace>";
    return xml;
}

} // namespace workbook
