#!/usr/bin/perl
# windres stores a control's window class name in upper case. Class names are
# matched without regard to case, but the template should hold them as spelled:
# this puts the given names back into a compiled .res file, in place.
# Usage: restore_class_case.pl FILE.res ClassName...
use strict;
use warnings;

my ($file, @names) = @ARGV;
open(my $in, '<:raw', $file) or die "$file: $!\n";
my $data = do { local $/; <$in> };
close($in);

for my $name (@names) {
    my $utf16 = sub { join('', map { $_ . "\0" } split(//, $_[0])) . "\0\0" };
    my ($stored, $spelled) = ($utf16->(uc $name), $utf16->($name));
    my $count = ($data =~ s/\Q$stored\E/$spelled/g);
    die "$file: no control of class $name found\n" unless $count;
}

open(my $out, '>:raw', $file) or die "$file: $!\n";
print $out $data;
close($out);
