# Writes one column of numbers with Perl's Spreadsheet::WriteExcel, each in
# its own number format (row n: the format of line n below), and a formula
# whose result is a date.
use strict;
use utf8;
use Spreadsheet::WriteExcel;
my $wb = Spreadsheet::WriteExcel->new($ARGV[0]) or die "cannot write $ARGV[0]";
my $ws = $wb->add_worksheet('Formats');
my @cells = (
  [45356, 'yyyy-mm-dd'], [45356.75, 'd-mmm-yy h:mm AM/PM'], [0.256, '0.0%'],
  [-1234.5, '#,##0.00_);[Red](#,##0.00)'], [1234.5, '"$"#,##0.00'], [3.14159, '0.000'],
  [1234567, '#,##0'], [0.5, 14], [1.25, '[h]:mm:ss'], [12345.678, '0.00E+00'], [1234.5, '[$€-407] #,##0.00'],
);
for my $i (0 .. $#cells) {
  my ($v, $f) = @{ $cells[$i] };
  $ws->write($i, 0, $v, $wb->add_format(num_format => $f));
}
$ws->write(scalar(@cells), 0, '=A1+1', $wb->add_format(num_format => 'dddd d mmmm yyyy'));
$wb->close();
