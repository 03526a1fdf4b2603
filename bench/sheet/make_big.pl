# A 100,000-cell workbook by Perl's Spreadsheet::WriteExcel: 10,000 rows of
# six numbers, three texts and one formula.
use strict;
use Spreadsheet::WriteExcel;
my $wb = Spreadsheet::WriteExcel->new($ARGV[0]) or die "cannot write $ARGV[0]";
my $ws = $wb->add_worksheet('Data');
my @words = qw(alpha beta gamma delta epsilon zeta eta theta iota kappa);
for my $r (0 .. 9999) {
  for my $c (0 .. 5) { $ws->write_number($r, $c, ($r * 7 + $c * 13) % 1000 + $c / 4); }
  for my $c (6 .. 8) { $ws->write_string($r, $c, $words[($r + $c) % 10] . " " . ($r % 97)); }
  my $row = $r + 1;
  $ws->write_formula($r, 9, "=SUM(A$row:F$row)*2");
}
$wb->close();
