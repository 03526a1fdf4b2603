# Writes the function table's cells and cases (fixtures/functions.txt) with
# Perl's Spreadsheet::WriteExcel: the cells in Sheet1 (and "Data Two"), each
# case's formula in column H from row 20; the book of the 1900 system to the
# first file, that of the 1904 system to the second. Prints each formula the
# peer would not write, one a line.
#   perl write_function_table.pl FIXTURE OUT1900.xls OUT1904.xls
use strict;
use warnings;
use Spreadsheet::WriteExcel;

my ($fixture, @outs) = @ARGV;
open(my $in, '<:encoding(UTF-8)', $fixture) or die "cannot read $fixture";
my (@cells, @books);
push @books, [];
while (my $line = <$in>) {
  chomp $line;
  next if $line =~ /^#/ || $line eq '';
  if ($line eq '@1904') { push @books, []; next; }
  my ($left, $right) = split /\t/, $line, 2;
  if ($left =~ /^@(.*)$/) { push @cells, [$1, $right]; next; }
  push @{$books[-1]}, $left;
}
close $in;

sub place {
  my ($name) = @_;
  $name =~ /^([A-Z]+)(\d+)$/ or die "bad cell $name";
  my ($letters, $row) = ($1, $2);
  my $col = 0;
  $col = $col * 26 + ord($_) - 64 for split //, $letters;
  return ($row - 1, $col - 1);
}

binmode STDOUT, ':encoding(UTF-8)';
for my $k (0 .. $#outs) {
  my $wb = Spreadsheet::WriteExcel->new($outs[$k]) or die "cannot write $outs[$k]";
  $wb->set_1904() if $k == 1;
  my %sheets = ('Sheet1' => $wb->add_worksheet('Sheet1'));
  $sheets{'Data Two'} = $wb->add_worksheet('Data Two');
  for my $c (@cells) {
    my ($where, $input) = @$c;
    my $sheet = 'Sheet1';
    ($sheet, $where) = ($1, $2) if $where =~ /^(.*)!(.*)$/;
    my ($r, $col) = place($where);
    if ($input =~ /^=/) { $sheets{$sheet}->write_formula($r, $col, $input); }
    elsif ($input =~ /^-?\d+(\.\d+)?$/) { $sheets{$sheet}->write_number($r, $col, $input); }
    else { $sheets{$sheet}->write_string($r, $col, $input); }
  }
  my $row = 19;
  for my $formula (@{$books[$k]}) {
    my $ok = eval { $sheets{'Sheet1'}->write_formula($row, 7, $formula); 1 };
    print "$formula\n" unless $ok;
    $row++;
  }
  $wb->close();
}
