# Prints what python3-xlrd reads, in the same form as read_parseexcel.pl.
import sys
import xlrd

book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
out = []
for s in book.sheets():
    for r in range(s.nrows):
        for c in range(s.ncols):
            cell = s.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                continue
            v = cell.value
            if cell.ctype == xlrd.XL_CELL_NUMBER:
                v = "%.15g" % v
            elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                v = "TRUE" if v else "FALSE"
            elif cell.ctype == xlrd.XL_CELL_ERROR:
                v = xlrd.error_text_from_code[v]
            font = book.font_list[book.xf_list[cell.xf_index].font_index]
            out.append("%s!%d,%d %s bold=%d" % (s.name, r, c, v, 1 if font.weight >= 700 else 0))
    for (r1, r2, c1, c2) in s.merged_cells:
        out.append("merge %s %d,%d,%d,%d" % (s.name, r1, c1, r2 - 1, c2 - 1))
sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
