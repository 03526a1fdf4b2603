# Writes a workbook with Perl's Spreadsheet::WriteExcel as an office user
# makes one: a price table with lookups, conditional sums, dates and text
# functions, a defined name used in a formula, cell fills (solid and
# patterned), coloured cell edges, a comment, a data validation list, a
# hyperlink and frozen panes. The round-trip tests save it through the engine and compare.
use strict;
use Spreadsheet::WriteExcel;
my $wb = Spreadsheet::WriteExcel->new($ARGV[0]) or die "cannot write $ARGV[0]";
my $ws = $wb->add_worksheet('Prices');
my $calc = $wb->add_worksheet('Calc');
my $head = $wb->add_format(bold => 1, bg_color => 'yellow', top => 1, top_color => 'blue', bottom => 2,
                           bottom_color => 'red');
my $stripe = $wb->add_format(pattern => 5, fg_color => 'blue', bg_color => 'white');
my $grey = $wb->add_format(pattern => 2, fg_color => 'gray', bg_color => 'silver');
my $money = $wb->add_format(num_format => '#,##0.00', bg_color => 'lime', left => 1, left_color => 'green',
                            right => 4, right_color => 'magenta');
my $date = $wb->add_format(num_format => 'yyyy-mm-dd');
$ws->write_row('A1', ['Item', 'Price', 'Qty'], $head);
my @rows = (['Tea', 2.5, 4], ['Coffee', 3.25, 2], ['Cake', 4, 1], ['Juice', 1.75, 6]);
for my $i (0 .. $#rows) {
  $ws->write($i + 1, 0, $rows[$i][0], $i % 2 ? $stripe : undef);
  $ws->write($i + 1, 1, $rows[$i][1], $money);
  $ws->write($i + 1, 2, $rows[$i][2], $grey);
}
$wb->define_name('Prices', '=Prices!$B$2:$B$5');
$ws->write_comment('A2', 'Green or black');
$ws->data_validation('C2:C5', {validate => 'integer', criteria => 'between', minimum => 1, maximum => 100});
$ws->write_url('E1', 'http://127.0.0.1/price-list', 'price list');
$ws->freeze_panes(1, 0);
my @formulas = (
  ['A1', '=SUMPRODUCT(Prices!B2:B5,Prices!C2:C5)'],
  ['A2', '=VLOOKUP("Cake",Prices!A2:C5,2,FALSE)'],
  ['A3', '=HLOOKUP("Qty",Prices!A1:C5,3,FALSE)'],
  ['A4', '=INDEX(Prices!A2:A5,MATCH(4,Prices!B2:B5,0))'],
  ['A5', '=SUMIF(Prices!C2:C5,">1",Prices!B2:B5)'],
  ['A6', '=COUNTIF(Prices!A2:A5,"C*")'],
  ['A7', '=DATE(2024,3,5)'],
  ['A8', '=YEAR(A7)+MONTH(A7)+DAY(A7)'],
  ['A9', '=IF(A1>20,"big","small")'],
  ['A10', '=ROUND(SUM(Prices),1)'],
  ['A11', '=TEXT(A7,"dd/mm/yyyy")'],
  ['A12', '=CONCATENATE(UPPER(Prices!A2)," ",LEN(Prices!A3))'],
  ['A13', '=TODAY()-TODAY()'],
  ['A14', '=STDEV(Prices!B2:B5)'],
  ['A15', '=PMT(0.05/12,60,-10000)'],
);
$calc->write($_->[0], $_->[1]) for @formulas;
$calc->write('B7', '=A7', $date);
$wb->close();
