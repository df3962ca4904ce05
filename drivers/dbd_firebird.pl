#!/usr/bin/perl
# Conformance adapter for Perl DBI with DBD::Firebird. The driver links the
# client library by name, so the library measured is the one the loader
# finds first on LD_LIBRARY_PATH.
use strict;
use warnings;
use B ();
use DBI;
use DBD::Firebird;
use JSON::PP ();

binmode STDOUT, ':raw';
$| = 1;
my $json = JSON::PP->new->canonical;
sub out { print $json->encode($_[0]), "\n" }

# A Perl scalar has no declared type; what DBD::Firebird put in it shows in
# its flags: a string slot, or only a numeric one, a double (NV) or an
# integer (IV). Returns the type's name and what a program holds.
sub type_of {
    my ($v) = @_;
    return (ref $v, 'decimal') if ref $v;
    my $flags = B::svref_2object(\$v)->FLAGS;
    return ('string', 'text') if $flags & B::SVf_POK;
    return ('number', 'double') if $flags & B::SVf_NOK;
    return ('number', 'decimal');
}

# "$v" gives a double with 15 digits; a program that keeps the value has
# the shortest text that reads back as the same double.
sub text_of {
    my ($v, $as) = @_;
    return "$v" unless $as eq 'double' && $v == $v;
    for my $digits (1 .. 17) {
        my $text = sprintf '%.*g', $digits, $v;
        # a copy: the comparison made $text a number too, and it is printed as text
        return "$text" if $text == $v;
    }
    return sprintf '%.17g', $v;
}

my ($mode, $column, $bind, $run_id) = @ARGV;
$mode //= '';
# The column name is pasted into the statements: only a plain identifier.
unless (@ARGV && defined $column && $column =~ /\A[A-Z][A-Z0-9_]{0,62}\z/
        && (($mode eq 'read' && @ARGV == 2)
            || ($mode eq 'write' && @ARGV == 4 && $bind =~ /\A(?:text|native)\z/)
            || ($mode eq 'find' && @ARGV == 3 && $bind =~ /\A(?:text|native)\z/))) {
    out({ error => 'usage: dbd_firebird.pl read COLUMN | write COLUMN text|native RUN_ID | find COLUMN text|native'
                   . ' (COLUMN: an identifier of A-Z, 0-9 and _, starting with a letter)' });
    exit 1;
}

out({ layer => 'Perl DBD::Firebird', version => "$DBD::Firebird::VERSION",
      client => DBD::Firebird->client_version });

my $dsn = "dbi:Firebird:dbname=$ENV{NUMBENCH_DB_PATH};host=$ENV{NUMBENCH_DB_HOST};port=$ENV{NUMBENCH_DB_PORT}";
# AutoCommit stays on, DBI's default: each insert is its own transaction.
my $dbh = DBI->connect($dsn, $ENV{ISC_USER}, $ENV{ISC_PASSWORD}, { RaiseError => 0, PrintError => 0 });
unless ($dbh) {
    out({ error => $DBI::errstr // 'connect failed' });
    exit 1;
}

if ($mode eq 'read') {
    my $select = "SELECT ID, $column FROM CONFORMANCE_VALUES WHERE $column IS NOT NULL";
    my $ids = $dbh->selectcol_arrayref("SELECT ID FROM CONFORMANCE_VALUES WHERE $column IS NOT NULL ORDER BY ID");
    # Prepared once each, so that a type the client cannot describe ends the run here.
    my $from_id = $ids && $dbh->prepare("$select AND ID >= ? ORDER BY ID");
    my $by_id = $from_id && $dbh->prepare("$select AND ID = ?");
    unless ($by_id) {
        out({ error => $dbh->errstr // 'prepare failed' });
        exit 1;
    }
    my %place = map { $ids->[$_] => $_ } 0 .. $#$ids;
    my $next = 0;    # the place in @$ids of the row to read next
    my $print = sub {
        my ($id, $v) = @_;
        if (defined $v) {
            my ($type, $as) = type_of($v);
            out({ id => $id + 0, type => $type, as => $as, text => text_of($v, $as) });
        } else {
            out({ id => $id + 0, type => 'undef', null => JSON::PP::true });
        }
        $next = $place{$id} + 1;
    };
    # A cursor that fails on a row is done for: the row it fell on is read
    # alone, and a new cursor goes on after it.
    while ($next < @$ids) {
        if ($from_id->execute($ids->[$next])) {
            while (my $row = $from_id->fetchrow_arrayref) { $print->(@$row) }
            last unless $from_id->err;
        }
        $from_id->finish;
        my $id = $ids->[$next];
        my $row = $by_id->execute($id) && $by_id->fetchrow_arrayref;
        if ($row) { $print->(@$row) }
        else      { out({ id => $id + 0, error => $by_id->errstr // 'the row is gone' }) }
        $by_id->finish;
        $next = $place{$id} + 1;
    }
} elsif ($mode eq 'find') {
    # AutoCommit: each lookup reads in a transaction of its own, and none writes.
    my $sth = $dbh->prepare("SELECT ID FROM CONFORMANCE_VALUES WHERE $column = ?");
    unless ($sth) {
        out({ error => $dbh->errstr // 'prepare failed' });
        exit 1;
    }
    while (my $line = <STDIN>) {
        chomp $line;
        my ($id, $literal) = split /\t/, $line, 2;
        next unless defined $literal;
        my $value = $bind eq 'native' ? 0 + $literal : $literal;
        my ($type, $as) = type_of($value);
        my $rows = $sth->execute($value) && $sth->fetchall_arrayref;
        if ($rows && !$sth->err) {
            my $found = grep { $_->[0] == $id } @$rows;
            out({ id => $id + 0, found => $found ? JSON::PP::true : JSON::PP::false, rows => scalar @$rows,
                  bound => "$value", type => $type, as => $as });
        } else {
            out({ id => $id + 0, error => $sth->errstr // 'the lookup failed' });
        }
        $sth->finish;
    }
} else {
    my $sth = $dbh->prepare("INSERT INTO CONFORMANCE_WRITES (RUN_ID, ID, $column) VALUES (?, ?, ?)");
    unless ($sth) {
        out({ error => $dbh->errstr // 'prepare failed' });
        exit 1;
    }
    while (my $line = <STDIN>) {
        chomp $line;
        my ($id, $literal) = split /\t/, $line, 2;
        next unless defined $literal;
        # Adding zero is how Perl turns text into a number.
        my $value = $bind eq 'native' ? 0 + $literal : $literal;
        my ($type, $as) = type_of($value);
        if ($sth->execute($run_id, $id, $value)) {
            out({ id => $id + 0, ok => JSON::PP::true, bound => "$value", type => $type, as => $as });
        } else {
            out({ id => $id + 0, error => $sth->errstr });
        }
    }
}
$dbh->disconnect;
exit 0;
