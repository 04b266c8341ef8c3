#!/usr/bin/perl
# zip_owner.pl ZIP: gives every entry of the zip ZIP the owner and group 0,
# in place.  An archiver writes each entry's owner as the file system gives
# it, the builder's UID and GID, in the entry's Unix UID/GID extra field
# (0x7875, "ux"), once in the central directory and once in its local
# header; here both get 0 in every entry, at the sizes they have, so that no
# offset, size or checksum changes.  A zip that is not what this expects (no
# end record, a Zip64 directory, a field that overruns its entry) stops it
# with the reason.
use strict;
use warnings;

my ($path) = @ARGV;
die "usage: zip_owner.pl ZIP\n" unless defined $path;
open(my $file, '+<:raw', $path) or die "$path: $!\n";
my $zip = do { local $/; <$file> };

# Zeroes the UID and GID of each "ux" field among the extra fields at
# OFFSET, LENGTH bytes.
sub zero_owner {
    my ($offset, $length) = @_;
    my $end = $offset + $length;
    while ($offset + 4 <= $end) {
        my ($id, $size) = unpack('v v', substr($zip, $offset, 4));
        my $data = $offset + 4;
        die "$path: an extra field overruns its entry\n" if $data + $size > $end;
        if ($id == 0x7875) {
            # version 1, the UID's size and the UID, the GID's size and the GID
            my $uid_size = unpack('C', substr($zip, $data + 1, 1));
            my $gid_size = unpack('C', substr($zip, $data + 2 + $uid_size, 1));
            die "$path: a UID/GID field overruns itself\n" if 3 + $uid_size + $gid_size > $size;
            substr($zip, $data + 2, $uid_size) = "\0" x $uid_size;
            substr($zip, $data + 3 + $uid_size, $gid_size) = "\0" x $gid_size;
        }
        $offset = $data + $size;
    }
}

# The end of central directory record, the last one: the entries' count
# and where the directory starts.
my $end = rindex($zip, "PK\x05\x06");
die "$path: no end of central directory record\n" if $end < 0;
my ($count, $directory) = unpack('x10 v x4 V', substr($zip, $end, 22));
die "$path: a Zip64 directory\n" if $count == 0xFFFF || $directory == 0xFFFFFFFF;
my $entry = $directory;
for (1 .. $count) {
    die "$path: no central directory entry at $entry\n" unless substr($zip, $entry, 4) eq "PK\x01\x02";
    my ($name, $extra, $comment, $local) = unpack('v v v x8 V', substr($zip, $entry + 28, 18));
    zero_owner($entry + 46 + $name, $extra);
    die "$path: no local header at $local\n" unless substr($zip, $local, 4) eq "PK\x03\x04";
    my ($local_name, $local_extra) = unpack('v v', substr($zip, $local + 26, 4));
    zero_owner($local + 30 + $local_name, $local_extra);
    $entry += 46 + $name + $extra + $comment;
}

seek($file, 0, 0) or die "$path: $!\n";
print $file $zip or die "$path: $!\n";
close($file) or die "$path: $!\n";
