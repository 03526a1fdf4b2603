# Prints what python3-xlrd (formatting_info=True) finds in a workbook: each
# cell's fill (pattern, its colour and the colour behind as RGB), its edges
# (line style and colour, left, top, right, bottom, when it has any), font,
# number format and, last, its value; the defined names with their tokens;
# comments; hyperlinks; frozen panes; column widths; the heights rows were
# given; merged areas. Two files that print the same hold the same for xlrd.
import sys
import xlrd

book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
out = []


def rgb(index):
    c = book.colour_map.get(index)
    return "auto" if c is None else "%02x%02x%02x" % c


for n in book.name_obj_list:
    out.append("name %s scope=%d tokens=%s" % (n.name, n.scope, n.raw_formula.hex()))
for s in book.sheets():
    out.append("sheet %s visible=%d frozen=%d,%d,%d" % (s.name, s.visibility, s.panes_are_frozen,
                                                        s.horz_split_pos, s.vert_split_pos))
    for r in range(s.nrows):
        for c in range(s.ncols):
            cell = s.cell(r, c)
            xf = book.xf_list[cell.xf_index]
            bg = xf.background
            fill = ""
            if bg.fill_pattern:
                fill = " fill=%d/%s/%s" % (bg.fill_pattern, rgb(bg.pattern_colour_index), rgb(bg.background_colour_index))
            b = xf.border
            lines = [(b.left_line_style, b.left_colour_index), (b.top_line_style, b.top_colour_index),
                     (b.right_line_style, b.right_colour_index), (b.bottom_line_style, b.bottom_colour_index)]
            if any(style for style, _ in lines):
                # A side without a line has no colour to show.
                fill += " edges=" + " ".join("%d/%s" % (style, rgb(colour) if style else "-") for style, colour in lines)
            if cell.ctype == xlrd.XL_CELL_EMPTY or (cell.ctype == xlrd.XL_CELL_BLANK and not fill):
                continue
            v = cell.value
            if cell.ctype == xlrd.XL_CELL_NUMBER:
                v = "%.15g" % v
            elif cell.ctype == xlrd.XL_CELL_ERROR:
                v = xlrd.error_text_from_code[v]
            font = book.font_list[xf.font_index]
            out.append("%d,%d%s font=%s/%d/%d%d%d/%s format=%s value=%d:%s" % (
                r, c, fill, font.name, font.height, font.weight >= 700, font.italic, font.underline_type,
                rgb(font.colour_index), book.format_map[xf.format_key].format_str, cell.ctype, v))
    for (r, c), note in sorted(s.cell_note_map.items()):
        out.append("comment %d,%d %s: %s" % (r, c, note.author, note.text))
    for h in s.hyperlink_list:
        out.append("link %d,%d %s %s" % (h.frowx, h.fcolx, h.url_or_path, h.desc))
    for c, info in sorted(s.colinfo_map.items()):
        out.append("column %d width=%d hidden=%d" % (c, info.width, info.hidden))
    for r, info in sorted(s.rowinfo_map.items()):
        if info.height_mismatch:   # a height of its own, not the one its font gives
            out.append("row %d height=%d" % (r, info.height))
    for (r1, r2, c1, c2) in s.merged_cells:
        out.append("merge %d,%d,%d,%d" % (r1, c1, r2 - 1, c2 - 1))
sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
