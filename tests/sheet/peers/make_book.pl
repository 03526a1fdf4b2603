# Writes a small workbook with Perl's Spreadsheet::WriteExcel: values, text,
# formulas (also into another sheet), fonts, a merged area, a column width.
use strict;
use utf8;
use Spreadsheet::WriteExcel;
my $wb = Spreadsheet::WriteExcel->new($ARGV[0]) or die "cannot write $ARGV[0]";
my $ws = $wb->add_worksheet('Data');
my $other = $wb->add_worksheet('Other');
my $title = $wb->add_format(bold => 1, italic => 1, color => 'red', size => 12, font => 'Times New Roman');
my $marks = $wb->add_format(underline => 1, font_strikeout => 1);
$ws->write('A1', 1.5);
$ws->write('A2', 2);
$ws->write('A3', 'say "hi" \\ there', $title);
$ws->write('A4', '=SUM(A1:A2)');
$ws->write('B1', '=A1*2+A2^2', $marks);
$ws->write('B2', '=IF(A1>1,"big","small")');
$ws->write('B3', '=AVERAGE(A1:A2)');
$ws->write('B4', '=Other!A1+1');
$ws->write('C1', 'ünïcödé €');
$ws->merge_range('D1:E2', 'merged', $wb->add_format(align => 'center'));
$ws->set_column('A:A', 20);
$other->write('A1', 41);
$other->write('A2', '=LEN("abc")&"x"');
$wb->close();
