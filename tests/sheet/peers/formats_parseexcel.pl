# Prints the number format Perl's Spreadsheet::ParseExcel finds for each
# cell and the text it shows through it: "<row>,<col> <code> | <shown>".
use strict;
use Spreadsheet::ParseExcel;
binmode STDOUT, ':utf8';
my $p = Spreadsheet::ParseExcel->new;
my $wb = $p->parse($ARGV[0]) or die $p->error();
for my $ws ($wb->worksheets()) {
  my ($r1, $r2) = $ws->row_range();
  for my $r ($r1 .. $r2) {
    my $cell = $ws->get_cell($r, 0) or next;
    my $code = $wb->{FmtClass}->FmtString($cell, $wb);
    print "$r,0 $code | ", $cell->value(), "\n";
  }
}
