# Prints what LibreOffice found in a workbook it saved as flat ODS (.fods):
# each formula as LibreOffice reads it, cell fills, defined names, data
# validation and conditional formats. Two files that print the same hold the
# same for LibreOffice.
import sys
import xml.etree.ElementTree as ET

NS = {
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "calcext": "urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0",
}


def q(prefix, name):
    return "{%s}%s" % (NS[prefix], name)


root = ET.parse(sys.argv[1]).getroot()
fills = {}
for st in root.iter(q("style", "style")):
    p = st.find("style:table-cell-properties", NS)
    colour = p.get(q("fo", "background-color")) if p is not None else None
    colour = colour if colour not in (None, "transparent") else None
    # Conditional formats name their styles by the name shown.
    fills[st.get(q("style", "name"))] = colour
    if st.get(q("style", "display-name")):
        fills[st.get(q("style", "display-name"))] = colour
out = []
for v in root.iter(q("table", "content-validation")):
    out.append("validation %s at %s" % (v.get(q("table", "condition")), v.get(q("table", "base-cell-address"))))
for n in root.iter(q("table", "named-range")):
    out.append("name %s %s" % (n.get(q("table", "name")), n.get(q("table", "cell-range-address"))))
for f in root.iter(q("calcext", "conditional-format")):
    for c in f.iter(q("calcext", "condition")):
        out.append("conditional %s %s fill=%s" % (f.get(q("calcext", "target-range-address")), c.get(q("calcext", "value")),
                                                  fills.get(c.get(q("calcext", "apply-style-name")))))
for t in root.iter(q("table", "table")):
    row = 0
    for r in t.findall("table:table-row", NS):
        col = 0
        for cell in r:
            where = "%s!%d,%d" % (t.get(q("table", "name")), row, col)
            if fills.get(cell.get(q("table", "style-name"))):
                out.append("fill %s %s" % (where, fills[cell.get(q("table", "style-name"))]))
            if cell.get(q("table", "formula")):
                out.append("formula %s %s" % (where, cell.get(q("table", "formula"))))
            if cell.get(q("table", "content-validation-name")):
                out.append("validated %s" % where)
            col += int(cell.get(q("table", "number-columns-repeated"), "1"))
        row += int(r.get(q("table", "number-rows-repeated"), "1"))
sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
