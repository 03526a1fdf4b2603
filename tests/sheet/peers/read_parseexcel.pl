# Prints what Perl's Spreadsheet::ParseExcel reads: one line per cell
# "<sheet>!<row>,<col> <value> bold=<0|1>", then "merge <sheet> r1,c1,r2,c2".
use strict;
use Encode;
use Spreadsheet::ParseExcel;
binmode STDOUT, ':utf8';
my $p = Spreadsheet::ParseExcel->new;
my $wb = $p->parse($ARGV[0]) or die $p->error();
for my $ws ($wb->worksheets()) {
  my ($r1, $r2) = $ws->row_range();
  my ($c1, $c2) = $ws->col_range();
  for my $r ($r1 .. $r2) {
    for my $c ($c1 .. $c2) {
      my $cell = $ws->get_cell($r, $c) or next;
      my $v = $cell->unformatted();
      next if !defined $v || $v eq '';
      $v = decode('UCS-2BE', $v) if $cell->encoding() == 2;
      $v = decode('latin1', $v) if $cell->encoding() == 1;
      print $ws->get_name(), "!$r,$c $v bold=", ($cell->get_format()->{Font}->{Bold} ? 1 : 0), "\n";
    }
  }
  for my $m (@{ $ws->get_merged_areas() || [] }) { print "merge ", $ws->get_name(), " ", join(",", @$m), "\n"; }
}
