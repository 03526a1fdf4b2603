# Prints, for each formula of Sheet1's column H from row 20, the formula as
# python3-xlrd decodes its tokens and the result the file holds:
#   H20<TAB>formula<TAB>result
import struct
import sys

import xlrd
from xlrd import compdoc, formula

book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
stream = compdoc.CompDoc(open(sys.argv[1], "rb").read()).get_named_stream("Workbook")
decoded = {}
pos, seen_sheets = 0, 0
while pos + 4 <= len(stream):
    kind, size = struct.unpack("<HH", stream[pos:pos + 4])
    body = stream[pos + 4:pos + 4 + size]
    pos += 4 + size
    if kind == 0x0809 and struct.unpack("<H", body[2:4])[0] == 0x0010:
        seen_sheets += 1
    if kind == 0x0006 and seen_sheets == 1:
        row, col = struct.unpack("<HH", body[:4])
        count = struct.unpack("<H", body[20:22])[0]
        try:
            decoded[(row, col)] = formula.decompile_formula(
                book, body[22:22 + count], count, formula.FMLA_TYPE_CELL, browx=row, bcolx=col, r1c1=0)
        except Exception as e:
            decoded[(row, col)] = "(not decoded: %s)" % e
out = []
for row in range(19, sheet.nrows):
    if sheet.ncols <= 7:
        break
    cell = sheet.cell(row, 7)
    v = cell.value
    if cell.ctype == xlrd.XL_CELL_NUMBER:
        v = "%.15g" % v
    elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
        v = "TRUE" if v else "FALSE"
    elif cell.ctype == xlrd.XL_CELL_ERROR:
        v = xlrd.error_text_from_code[v]
    elif cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
        v = ""
    out.append("H%d\t%s\t%s" % (row + 1, decoded.get((row, 7), "(no formula)"), v))
sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
