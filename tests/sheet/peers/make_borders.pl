# Writes one column with Perl's Spreadsheet::WriteExcel: row n - 1 holds a
# cell boxed in line style n on all four sides, for every style 1 to 13.
use strict;
use Spreadsheet::WriteExcel;
my $wb = Spreadsheet::WriteExcel->new($ARGV[0]) or die "cannot write $ARGV[0]";
my $ws = $wb->add_worksheet('Borders');
for my $style (1 .. 13) {
  $ws->write($style - 1, 1, "style $style", $wb->add_format(border => $style));
}
$wb->close();
