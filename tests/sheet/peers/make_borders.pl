# Writes one column with Perl's Spreadsheet::WriteExcel: row n - 1 holds a
# cell boxed in line style n on all four sides, for every style 1 to 13, each
# side in a colour of its own: left 8 + n, top 21 + n, right 34 + n and
# bottom 50 + n, as the palette numbers them.
use strict;
use Spreadsheet::WriteExcel;
my $wb = Spreadsheet::WriteExcel->new($ARGV[0]) or die "cannot write $ARGV[0]";
my $ws = $wb->add_worksheet('Borders');
for my $style (1 .. 13) {
  my $format = $wb->add_format(border => $style, left_color => 8 + $style, top_color => 21 + $style,
                               right_color => 34 + $style, bottom_color => 50 + $style);
  $ws->write($style - 1, 1, "style $style", $format);
}
$wb->close();
