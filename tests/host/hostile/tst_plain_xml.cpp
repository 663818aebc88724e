// The fast reader of plain XML against expat: whatever it accepts, expat accepts too and hands
// the same elements, attributes and text; whatever it can't vouch for, it gives up on, so that
// the workbook is read by expat and refused in expat's words.
#include <QTest>
#include <string>

#include "host/core/host_error.h"
#include "host/core/plain_xml.h"
#include "host/core/xml_stream.h"
#include "host/open/workbook_file.h"
#include "raw_zip.h"

using namespace cellgrain::host;

namespace {

// Writes every event as text: "<name a=v>", "</name>", and text runs joined as expat splits
// them differently.
class Recorder : public XmlStream::Handler {
public:
    void startElement(std::string_view name, const char** attrs) override {
        open(name);
        for (const char** a = attrs; *a != nullptr; a += 2) attribute(a[0], a[1]);
        events += '>';
    }
    void startElement(std::string_view name, const PlainXmlAttributes& attrs) {
        open(name);
        for (const PlainXmlAttribute& a : attrs) attribute(a.name, a.value);
        // Asking for a one-character name answers the value of the first attribute of that
        // name, or none, however the reader handed the attributes on; a wrong answer shows
        // among the events, which then differ from expat's.
        for (char c = '!'; c <= '~'; ++c) {
            const char asked[2] = {c, '\0'};
            std::string_view listed;
            for (const PlainXmlAttribute& a : attrs) {
                if (a.name == std::string_view(asked, 1)) {
                    listed = a.value;
                    break;
                }
            }
            const std::string_view found = attrs[asked];
            if (found != listed || (found.data() == nullptr) != (listed.data() == nullptr)) {
                events += " !lookup ";
                events += c;
            }
        }
        events += '>';
    }
    void endElement(std::string_view name) override {
        inText_ = false;
        events += "</";
        events += name;
        events += '>';
    }
    void characters(std::string_view text) override {
        if (!inText_) events += '|';
        inText_ = true;
        events += text;
    }
    std::string events;

private:
    void open(std::string_view name) {
        inText_ = false;
        events += '<';
        events += name;
    }
    void attribute(std::string_view name, std::string_view value) {
        events += ' ';
        events += name;
        events += "=[";
        events += value;
        events += ']';
    }
    bool inText_ = false;
};

// The same, with cells and shared strings offered to the reader in one go.
class LeafRecorder : public Recorder {
public:
    static constexpr std::string_view kLeafElement = "c";
};
class ItemRecorder : public Recorder {
public:
    static constexpr std::string_view kLeafElement = "si";
};
// OpenDocument's cells, whose element, attributes and paragraphs are all prefixed.
class TableCellRecorder : public Recorder {
public:
    static constexpr std::string_view kLeafElement = "table:table-cell";
};

struct Outcome {
    bool plain = false;  // the fast reader accepted the document
    bool expat = false;  // expat did
    std::string plainEvents, expatEvents;
    // The fast reader given the document in pieces (its start once 128 bytes have come, then
    // pieces of 1 to 40 bytes) took it or left it as when given it whole, with the same events.
    bool piecesAgree = false;
};

template <class Fast>
bool readInPieces(const QByteArray& doc, std::string& events) {
    Fast handler;
    cellgrain::host::plain_xml::Reader<Fast> reader(handler, 128);
    std::uint32_t seed = static_cast<std::uint32_t>(qHash(doc));
    qsizetype at = 0;
    while (at < doc.size()) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype n =
            std::min<qsizetype>(at == 0 ? 128 : 1 + (seed >> 8) % 40, doc.size() - at);
        if (!reader.feed(doc.constData() + at, std::size_t(n))) return false;
        at += n;
    }
    const bool read = reader.finish();
    events = handler.events;
    return read;
}

template <class Fast = Recorder>
Outcome readBoth(const QByteArray& doc) {
    Outcome out;
    Fast plain;
    out.plain = readPlainXml(std::string_view(doc.constData(), std::size_t(doc.size())), plain);
    out.plainEvents = plain.events;
    std::string pieces;
    const bool inPieces = readInPieces<Fast>(doc, pieces);
    out.piecesAgree = inPieces == out.plain && (!out.plain || pieces == out.plainEvents);
    Recorder expat;
    try {
        XmlStream stream(expat, "part.xml");
        stream.feed(doc.constData(), std::size_t(doc.size()), true);
        out.expat = true;
    } catch (const HostError&) {
    }
    out.expatEvents = expat.events;
    return out;
}

// What Excel and other writers put in a sheet: declarations on the root and further in, ignorable
// prefixes, formulas, rich inline text, references, line ends, text beyond ASCII.
// Cells in the shapes most sheets hold, which the reader takes in its quickest way, and beside
// them the nearest shapes it leaves to its general way: attributes in any order, named by
// letters that differ only in case, quoted with apostrophes or spaced twice, an empty child,
// another child, an end tag spaced out.
const QByteArray kCells =
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
    "<row r=\"1\"><c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c><c r=\"B1\"><v>-1.5E+3</v></c>"
    "<c r=\"C1\"/><c r=\"D1\" s=\"2\"></c><c t=\"b\" S=\"3\" r=\"E1\"><v>1</v></c>"
    "<c r=\"F1\"><v></v></c><c r=\"G1\"><f>A1</f></c><c r=\"H1\"><v>2</v ></c>"
    "<c r='I1'><v>3</v></c><c r=\"J1\"  s=\"1\"><v>4</v></c><c r=\"K1\" s=\"1.5\"><v>x</v></c>"
    "<c><v>5</v></c><c r=\"L1\"><v>a&amp;b</v></c></row></sheetData></worksheet>";

const QByteArray kSheet =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "mc:Ignorable=\"x14ac\" xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/"
    "9/ac\"><dimension ref=\"A1:C2\"/><sheetData>\r\n"
    "<row r=\"1\" spans=\"1:3\" x14ac:dyDescent=\"0.25\"><c r=\"A1\" s=\"1\" t=\"s\"><v>0</v></c>"
    "<c r='B1' t=\"str\"><f>A1&amp;\"x\"</f><v>a&lt;b &gt; &#65;&#x42;&quot;&apos;</v></c>"
    "<c r=\"C1\" t=\"inlineStr\"><is><r><rPr><b/></rPr><t xml:space=\"preserve\"> caf\xC3\xA9 "
    "\xE2\x82\xAC \xF0\x9D\x84\x9E\r\nline\rtwo\t</t></r><rPh sb=\"0\" eb=\"1\"><t>x</t></rPh>"
    "</is></c></row>\n"
    "<row r=\"2\"><c r=\"A2\" foo=\"a\tb\r\nc&#9;d\" ><v>1.5E+3</v></c ></row></sheetData>"
    "<extLst><ext uri=\"{78C0D931}\" xmlns:x14=\"http://schemas.microsoft.com/office/"
    "spreadsheetml/2009/9/main\"><x14:id x14:v=\"1\">2</x14:id></ext></extLst>"
    "</worksheet>\r\n";

// Prefixes on elements, bound on the root and again further in.
const QByteArray kPrefixed =
    "<x:worksheet xmlns:x=\"urn:s\" xmlns:y=\"urn:t\"><x:sheetData><x:row y:a=\"1\" x:b=\"2\">"
    "<x:c r=\"A1\"><x:v>1</x:v></x:c><z:c "
    "xmlns:z=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" z:r=\"B1\">"
    "<z:v>2</z:v></z:c>"
    "</x:row></x:sheetData></x:worksheet>";

// Cells as LibreOffice writes them, then prefixes bound anew on a row (to namespaces of no
// workbook format, and one to another workbook namespace) and as before after it: the names the
// reader keeps from cell to cell must follow each binding.
const QByteArray kOdsTable =
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\">"
    "<office:body><office:spreadsheet><table:table table:name=\"S\"><table:table-row>"
    "<table:table-cell office:value-type=\"float\" office:value=\"1\" "
    "calcext:value-type=\"float\"><text:p>1</text:p></table:table-cell>"
    "<table:table-cell table:style-name=\"ce1\" office:value-type=\"string\" "
    "calcext:value-type=\"string\"><text:p>a b</text:p></table:table-cell>"
    "<table:table-cell table:number-columns-repeated=\"3\"/>"
    "<table:table-cell><text:p>x</text:p><text:p>y</text:p></table:table-cell>"
    "<table:table-cell office:value-type=\"string\"><text:p>caf\xC3\xA9 &amp;</text:p>"
    "</table:table-cell><table:table-cell office:value-type=\"float\" office:value=\"4\">"
    "<text:p>4</text:p></table:table-cell></table:table-row>"
    "<table:table-row xmlns:office=\"urn:o\" xmlns:text=\"urn:t\" "
    "xmlns:calcext=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\">"
    "<table:table-cell office:value-type=\"float\" office:value=\"2\" "
    "calcext:value-type=\"float\"><text:p>2</text:p></table:table-cell>"
    "<table:table-cell office:value-type=\"float\"/></table:table-row>"
    "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"3\" "
    "calcext:value-type=\"float\"><text:p>3</text:p></table:table-cell>"
    "<table:table-cell xmlns:p=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "p:value-type=\"float\"><text:p>5</text:p></table:table-cell></table:table-row>"
    "</table:table></office:spreadsheet></office:body></office:document-content>";

// A workbook whose only sheet part is `sheet`, with two shared strings.
QByteArray bookWithSheet(const QByteArray& sheet) {
    using cellgrain::test::deflatedEntry;
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    return cellgrain::test::rawZip({
        deflatedEntry("_rels/.rels",
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                      "relationships\"><Relationship Id=\"r1\" Type=\"" +
                          rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"),
        deflatedEntry("xl/workbook.xml", "<workbook " + ns + " xmlns:r=\"" + rel +
                                             "\"><sheets><sheet name=\"S\" sheetId=\"1\" "
                                             "r:id=\"r1\"/></sheets></workbook>"),
        deflatedEntry("xl/_rels/workbook.xml.rels",
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                      "relationships\"><Relationship Id=\"r1\" Type=\"" +
                          rel +
                          "/worksheet\" Target=\"sheet.xml\"/><Relationship Id=\"r2\" "
                          "Type=\"" +
                          rel + "/sharedStrings\" Target=\"strings.xml\"/></Relationships>"),
        deflatedEntry("xl/strings.xml",
                      "<sst " + ns + "><si><t>one</t></si><si><t>two</t></si></sst>"),
        deflatedEntry("xl/sheet.xml", sheet),
    });
}

// The sheet's cells as text, or the refusal.
std::string cellsOf(const QByteArray& book) {
    using cellgrain::host::CellRecord;
    try {
        const WorkbookData data = readWorkbook(
            {reinterpret_cast<const std::uint8_t*>(book.constData()), std::size_t(book.size())});
        std::string out;
        for (const CellRecord& c : data.sheets.at(0).cells) {
            out += std::to_string(c.row) + ',' + std::to_string(c.col) + ',' +
                   std::to_string(c.style) + ',' + std::to_string(int(c.type)) + ',';
            switch (c.type) {
                case CellRecord::String:
                    out += data.strings.at(c.string).toStdString();
                    break;
                case CellRecord::Boolean:
                    out += c.boolean ? "TRUE" : "FALSE";
                    break;
                case CellRecord::Error:
                    out += std::to_string(c.error);
                    break;
                case CellRecord::Number:
                    out += std::to_string(c.number);
                    break;
            }
            out += ';';
        }
        return out;
    } catch (const HostError&) {
        return "refused";
    }
}

}  // namespace

class PlainXml : public QObject {
    Q_OBJECT
private slots:
    // Plain documents are read by the fast reader, exactly as expat reads them.
    void plainDocumentsReadAsExpatReadsThem_data() {
        QTest::addColumn<QByteArray>("doc");
        QTest::newRow("a sheet as Excel writes it") << kSheet;
        QTest::newRow("cells in their commonest shapes and the nearest others") << kCells;
        QTest::newRow("prefixed elements") << kPrefixed;
        QTest::newRow("shared strings") << QByteArray(
            "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "count=\"2\"><si><t>a_x000D_b</t></si>"
            "<si><r><t>one </t></r><r><t>two</t></r></si><si><t/></si></sst>");
        QTest::newRow("a prefix bound again further in")
            << QByteArray("<a xmlns:p=\"urn:1\"><b xmlns:p=\"urn:2\" p:x=\"1\"/><p:c/></a>");
        QTest::newRow("two prefixes for one namespace")
            << QByteArray("<a xmlns:p=\"urn:1\"><b xmlns:q=\"urn:1\" p:x=\"1\" q:y=\"2\"/></a>");
        QTest::newRow("default namespace undeclared") << QByteArray(
            "<a xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><b "
            "xmlns=\"\"><c/></b></a>");
        // Names in a namespace of no workbook format reach either handler empty.
        QTest::newRow("names in another namespace")
            << QByteArray("<a xmlns:o=\"urn:o\"><o:b o:x=\"1\" y=\"2\"/><o:c>t</o:c></a>");
        QTest::newRow("empty root") << QByteArray("<?xml version='1.0'?><root/>");
        // Prefixes found once are looked up again from memory: a prefix bound anew further in,
        // and bound as before again after it, is seen as each binding says.
        QTest::newRow("a workbook prefix bound to another namespace and back") << QByteArray(
            "<a xmlns:t=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" xmlns:u=\"urn:u\" "
            "xmlns:v=\"urn:v\"><t:b t:x=\"1\"/>"
            "<c xmlns:t=\"urn:o\"><t:d t:y=\"2\"/></c><t:e t:z=\"3\"></t:e ></a>");
        // "ab" and "ij" take the same place in that memory.
        QTest::newRow("OpenDocument cells") << kOdsTable;
        QTest::newRow("prefixes remembered in one place") << QByteArray(
            "<r xmlns:ab=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" xmlns:ij=\"urn:o\">"
            "<ab:x ij:y=\"1\" ab:z=\"2\"/><ij:w ab:v=\"3\"/><ab:u/></r>");
    }
    void plainDocumentsReadAsExpatReadsThem() {
        QFETCH(QByteArray, doc);
        for (const Outcome& out : {readBoth(doc), readBoth<LeafRecorder>(doc),
                                   readBoth<ItemRecorder>(doc), readBoth<TableCellRecorder>(doc)}) {
            QVERIFY(out.plain);
            QVERIFY(out.expat);
            QVERIFY(out.piecesAgree);
            QCOMPARE(QString::fromStdString(out.plainEvents),
                     QString::fromStdString(out.expatEvents));
        }
    }

    // What the fast reader does not take it leaves to expat, whether expat reads it or refuses it.
    void otherDocumentsLeftToExpat_data() {
        QTest::addColumn<QByteArray>("doc");
        const auto cell = [](const QByteArray& inner) {
            return "<worksheet "
                   "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                   "main\"><sheetData><row>" +
                   inner + "</row></sheetData></worksheet>";
        };
        // Read by expat.
        QTest::newRow("comment") << cell("<!-- note --><c><v>1</v></c>");
        QTest::newRow("CDATA") << cell("<c t=\"str\"><v><![CDATA[<b>]]></v></c>");
        QTest::newRow("processing instruction") << cell("<?pi data?><c><v>1</v></c>");
        QTest::newRow("non-ASCII names") << cell("<c\xC3\xA9/>");
        QTest::newRow("default namespace of another kind") << QByteArray("<a xmlns=\"urn:o\"/>");
        QByteArray nested;
        for (int i = 0; i < 65; ++i) nested += "<b xmlns:p" + QByteArray::number(i) + "=\"urn:p\">";
        QTest::newRow("65 prefixes in scope")
            << "<a>" + nested + QByteArray("</b>").repeated(65) + "</a>";
        QTest::newRow("Latin-1 declared")
            << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + cell("<c><v>caf\xE9</v></c>");
        // Refused by expat.
        QTest::newRow("document type") << "<!DOCTYPE w [<!ENTITY e \"x\">]>" + cell("&e;");
        QTest::newRow("undefined entity") << cell("<c t=\"str\"><v>&nbsp;</v></c>");
        QTest::newRow("unbound element prefix") << cell("<y:c/>");
        QTest::newRow("unbound attribute prefix") << cell("<c y:r=\"A1\"/>");
        QTest::newRow("one attribute through two prefixes")
            << QByteArray("<a xmlns:p=\"urn:1\" xmlns:q=\"urn:1\"><b p:x=\"1\" q:x=\"2\"/></a>");
        QTest::newRow("repeated attribute") << cell("<c r=\"A1\" r=\"A2\"/>");
        QTest::newRow("repeated attribute of a cell with a value")
            << cell("<c r=\"A1\" s=\"1\" r=\"A2\"><v>1</v></c>");
        QTest::newRow("value ended by another name") << cell("<c r=\"A1\"><v>1</w></c>");
        QTest::newRow("cell ended by another name") << cell("<c r=\"A1\"><v>1</v></d>");
        QTest::newRow("cell left open") << cell("<c r=\"A1\"><v>1</v>");
        QTest::newRow("attributes run together") << cell("<c r=\"A1\"s=\"1\"/>");
        QTest::newRow("unquoted attribute") << cell("<c r=A1/>");
        QTest::newRow("'<' in an attribute") << cell("<c r=\"<\"/>");
        QTest::newRow("']]>' in text") << cell("<c><v>]]></v></c>");
        QTest::newRow("control character") << cell(QByteArray("<c><v>1\x01</v></c>"));
        QTest::newRow("NUL") << cell(QByteArray("<c><v>1", 7) + QByteArray(1, '\0') + "</v></c>");
        QTest::newRow("bad UTF-8") << cell("<c><v>\xC3\x28</v></c>");
        QTest::newRow("overlong UTF-8") << cell("<c><v>\xC0\xAF</v></c>");
        QTest::newRow("surrogate in UTF-8") << cell("<c><v>\xED\xA0\x80</v></c>");
        QTest::newRow("U+FFFE") << cell("<c><v>\xEF\xBF\xBE</v></c>");
        QTest::newRow("cut-short UTF-8") << cell("<c><v>\xE2\x82</v></c>");
        QTest::newRow("reference to NUL") << cell("<c><v>&#0;</v></c>");
        QTest::newRow("reference to a surrogate") << cell("<c><v>&#xD800;</v></c>");
        QTest::newRow("reference past Unicode") << cell("<c><v>&#x110000;</v></c>");
        QTest::newRow("unended reference") << cell("<c><v>&amp</v></c>");
        QTest::newRow("mismatched end") << cell("<c><v>1</c></v>");
        QTest::newRow("unclosed root") << QByteArray("<worksheet><sheetData>");
        QTest::newRow("text after the root") << cell("") + "x";
        QTest::newRow("two roots") << cell("") + "<again/>";
        QTest::newRow("empty document") << QByteArray("  ");
        QTest::newRow("declaration not first") << " <?xml version=\"1.0\"?>" + cell("");
        QTest::newRow("reserved prefix declared") << QByteArray("<a xmlns:xmlns=\"urn:1\"/>");
        QTest::newRow("prefix undeclared") << QByteArray("<a xmlns:p=\"\"/>");
        QTest::newRow("two colons in a name") << QByteArray("<p:b:c xmlns:p=\"urn:1\"/>");
        QTest::newRow("end tag through another prefix of the namespace")
            << QByteArray("<a xmlns:p=\"urn:1\" xmlns:q=\"urn:1\"><p:b></q:b></a>");
        QTest::newRow("end tag that runs on") << cell("<c></cc>");
        // OpenDocument's cells, refused by expat.
        const auto tableCell = [](const QByteArray& attributes) {
            return "<table:table xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                   "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                   "xmlns:o=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"><table:table-row>"
                   "<table:table-cell " +
                   attributes +
                   "><text:p>1</text:p></table:table-cell></table:table-row>"
                   "</table:table>";
        };
        QTest::newRow("cell attribute through two prefixes")
            << tableCell("office:value=\"1\" o:value=\"2\"");
        QTest::newRow("cell attribute repeated")
            << tableCell("office:value=\"1\" office:value=\"2\"");
        QTest::newRow("cell attribute of an unbound prefix") << tableCell("y:value=\"1\"");
        QTest::newRow("cell attribute of two colons") << tableCell("office:value:x=\"1\"");
        QTest::newRow("paragraph of an unbound prefix") << QByteArray(
            "<table:r xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\">"
            "<table:table-cell><y:p>1</y:p></table:table-cell></table:r>");
    }
    void otherDocumentsLeftToExpat() {
        QFETCH(QByteArray, doc);
        for (const Outcome& out :
             {readBoth(doc), readBoth<LeafRecorder>(doc), readBoth<TableCellRecorder>(doc)}) {
            QVERIFY(!out.plain);
            QVERIFY(out.piecesAgree);
        }
    }

    // Damage anywhere in a plain document: the fast reader never accepts what expat refuses,
    // and never reads what it accepts differently.
    void damagedDocumentsNeverReadDifferently() {
        const QByteArray tokens[] = {"<",
                                     ">",
                                     "&",
                                     ";",
                                     "\"",
                                     "'",
                                     "/",
                                     "=",
                                     ":",
                                     " ",
                                     "\r",
                                     "\n",
                                     "\t",
                                     QByteArray(1, '\0'),
                                     "\x01",
                                     "]",
                                     "]]>",
                                     "#",
                                     "x",
                                     "\xC3",
                                     "\xA9",
                                     "\xED",
                                     "\xEF\xBF",
                                     "!",
                                     "?",
                                     "&#",
                                     "xmlns:q=\"urn:x\" ",
                                     "q:",
                                     "&lt;",
                                     "<![CDATA[",
                                     "-->"};
        std::uint32_t seed = 12345;
        const auto next = [&seed](std::uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % n;
        };
        int accepted = 0;
        for (int round = 0; round < 20000; ++round) {
            QByteArray doc = round % 4 == 0   ? kPrefixed
                             : round % 4 == 1 ? kOdsTable
                             : round % 4 == 2 ? kSheet
                                              : kCells;
            for (std::uint32_t k = 0, edits = 1 + next(3); k < edits; ++k) {
                const auto at =
                    static_cast<qsizetype>(next(static_cast<std::uint32_t>(doc.size())));
                switch (next(3)) {
                    case 0:
                        doc.insert(at, tokens[next(std::size(tokens))]);
                        break;
                    case 1:
                        doc.remove(at, 1 + next(3));
                        break;
                    default:
                        doc[at] = tokens[next(std::size(tokens))][0];
                        break;
                }
            }
            // OpenDocument's cells are offered in one go where the document holds them.
            const bool ods = round % 4 == 1;
            for (const Outcome& out : {readBoth(doc), ods ? readBoth<TableCellRecorder>(doc)
                                                          : readBoth<LeafRecorder>(doc)}) {
                if (!out.piecesAgree) {
                    QFAIL(qPrintable("read differently in pieces: " + doc.toPercentEncoding()));
                }
                if (!out.plain) continue;
                ++accepted;
                if (!out.expat || out.plainEvents != out.expatEvents) {
                    QFAIL(qPrintable("read differently from expat: " + doc.toPercentEncoding()));
                }
            }
        }
        QVERIFY(accepted > 2000);  // the damage that keeps a document plain is compared too
    }

    // The sheet reader takes the usual cell in one go; damaged sheets must give the same cells,
    // or be refused, as when expat reads them (a comment up front hands the sheet to expat).
    void damagedSheetsGiveTheSameCells() {
        const QByteArray sheet =
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<sheetData><row r=\"1\"><c r=\"A1\" s=\"0\" t=\"s\"><v>1</v></c><c r=\"B1\">"
            "<v>2.5</v></c><c t=\"b\"><v>1</v></c><c t=\"e\"><v>#N/A</v></c><c/>"
            "<c r=\"F1\" t=\"str\"><v>x</v></c><c t=\"d\"><v>2025-03-14</v></c></row>"
            "<row><c r=\"A2\" t=\"inlineStr\"><is><t>in</t></is></c><c><v>-7</v></c>"
            "<c r=\"C2\"><f>A1</f><v>3</v></c><c r=\"D2\" t=\"s\"></c></row></sheetData>"
            "</worksheet>";
        const QByteArray tokens[] = {"<", ">",   "/",    "\"",  " ",    "c",
                                     "v", "<c>", "</c>", "<v>", "</v>", "<c r=\"A1\">",
                                     "r", "=",   "1",    "s",   "t"};
        std::uint32_t seed = 777;
        const auto next = [&seed](std::uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % n;
        };
        // Cells inside cells: what the inner one leaves behind must match too; and a row started
        // inside a cell leaves it no column (it used to come out far beyond the last).
        const auto wrapped = [](const QByteArray& cells) {
            return "<worksheet><sheetData><row>" + cells + "</row></sheetData></worksheet>";
        };
        for (const QByteArray& doc :
             {sheet, wrapped("<c r=\"A1\"><v>1</v><c r=\"B1\"><v>2</v></c></c>"),
              wrapped("<c r=\"A1\"><v>1<c r=\"B1\"><v>2</v></c>9</v></c>"),
              wrapped("<c r=\"A1\"><v>1</v><c r=\"B1\"><v>2</v></c><row r=\"5\"/></c>"),
              wrapped("<c r=\"A1\" t=\"str\"><is><t>a<c><v>2</v></c>b</t></is></c>")}) {
            const std::string fast = cellsOf(bookWithSheet(doc));
            QCOMPARE(fast, cellsOf(bookWithSheet("<!---->" + doc)));
            QVERIFY(fast != "refused");
            QVERIFY(fast.find(",4294967295,") == std::string::npos);
        }
        int read = 0;
        for (int round = 0; round < 3000; ++round) {
            QByteArray doc = sheet;
            for (std::uint32_t k = 0, edits = 1 + next(3); k < edits; ++k) {
                const auto at =
                    static_cast<qsizetype>(next(static_cast<std::uint32_t>(doc.size())));
                if (next(2) == 0) {
                    doc.insert(at, tokens[next(std::size(tokens))]);
                } else {
                    doc.remove(at, 1 + next(4));
                }
            }
            const std::string fast = cellsOf(bookWithSheet(doc));
            const std::string expat = cellsOf(bookWithSheet("<!---->" + doc));
            if (fast != expat) {
                QFAIL(qPrintable("read differently from expat: " + doc.toPercentEncoding()));
            }
            read += fast != "refused";
        }
        QVERIFY(read > 300);
    }
};

QTEST_APPLESS_MAIN(PlainXml)
#include "tst_plain_xml.moc"
