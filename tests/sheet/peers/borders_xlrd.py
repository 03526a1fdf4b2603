# Prints the line styles and colours python3-xlrd finds on each cell with a
# value: "<row>,<col> <left> <top> <right> <bottom>", each "<style>/<colour>"
# with the colour as the palette numbers it.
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
            b = book.xf_list[cell.xf_index].border
            out.append("%d,%d %d/%d %d/%d %d/%d %d/%d" % (
                r, c, b.left_line_style, b.left_colour_index, b.top_line_style, b.top_colour_index,
                b.right_line_style, b.right_colour_index, b.bottom_line_style, b.bottom_colour_index))
sys.stdout.write("\n".join(out) + "\n")
