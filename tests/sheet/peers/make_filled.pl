# Writes formulas filled down and across with Perl's Spreadsheet::WriteExcel,
# which writes each cell's formula out in full: relative, absolute and mixed
# references, and running totals whose areas mix both.
use strict;
use Spreadsheet::WriteExcel;
my $wb = Spreadsheet::WriteExcel->new($ARGV[0]) or die "cannot write $ARGV[0]";
my $ws = $wb->add_worksheet('Data');
for my $r (1 .. 4) {
  $ws->write("A$r", $r);
  $ws->write("B$r", 10 * $r);
  $ws->write("C$r", "=A$r+B$r");
  $ws->write("D$r", "=A$r*\$B\$1");
  $ws->write("E$r", "=SUM(A\$1:A$r)");
}
$ws->write('F4', '=D4+E4');
$wb->close();
