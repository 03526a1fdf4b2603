# Prints what Perl's Spreadsheet::ParseExcel finds in a workbook: each
# cell's fill ([pattern, colour, colour behind] as palette numbers turned
# into RGB), its edges (line style and colour, left, top, right, bottom,
# when it has any), font, number format and, last, its value. Two files that print
# the same hold the same for ParseExcel.
use strict;
use Encode;
use Spreadsheet::ParseExcel;
binmode STDOUT, ':utf8';
my $p = Spreadsheet::ParseExcel->new;
my $wb = $p->parse($ARGV[0]) or die $p->error();
sub rgb {
  my ($i) = @_;
  return 'auto' if !defined $i || $i >= 64;
  return lc Spreadsheet::ParseExcel->ColorIdxToRGB($i);
}
for my $ws ($wb->worksheets()) {
  print "sheet ", $ws->get_name(), "\n";
  my ($r1, $r2) = $ws->row_range();
  my ($c1, $c2) = $ws->col_range();
  for my $r ($r1 .. $r2) {
    for my $c ($c1 .. $c2) {
      my $cell = $ws->get_cell($r, $c) or next;
      my $f = $cell->get_format();
      my ($pattern, $fore, $back) = @{ $f->{Fill} || [0, 0, 0] };
      my $v = $cell->unformatted();
      $v = '' if !defined $v;
      next if $v eq '' && !$pattern;
      $v = decode('UCS-2BE', $v) if $cell->encoding() == 2;
      $v = decode('latin1', $v) if $cell->encoding() == 1;
      my ($style, $colour) = ($f->{BdrStyle} || [0, 0, 0, 0], $f->{BdrColor} || [0, 0, 0, 0]);
      my $edges = '';
      if (grep { $_ } @$style) {
        # Stored left, right, top, bottom; a side without a line has no colour to show.
        $edges = ' edges=' . join ' ', map { $style->[$_] ? "$style->[$_]/" . rgb($colour->[$_]) : '0/-' } (0, 2, 1, 3);
      }
      my $font = $f->{Font};
      printf "%d,%d fill=%d/%s/%s%s font=%s/%d/%d%d%d/%s format=%s value=%s\n", $r, $c, $pattern, rgb($fore), rgb($back), $edges,
        $font->{Name}, $font->{Height}, $font->{Bold} ? 1 : 0, $font->{Italic} ? 1 : 0, $font->{Underline} ? 1 : 0,
        rgb($font->{Color}), $wb->{FmtClass}->FmtString($cell, $wb), $v;
    }
  }
}
