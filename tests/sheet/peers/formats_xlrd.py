# Prints the number format python3-xlrd finds for each cell: "<row>,<col> <code>".
import sys
import xlrd

book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
out = ["datemode %d" % book.datemode]
for s in book.sheets():
    for r in range(s.nrows):
        for c in range(s.ncols):
            cell = s.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                continue
            fmt = book.format_map[book.xf_list[cell.xf_index].format_key]
            out.append("%d,%d %s" % (r, c, fmt.format_str))
sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
