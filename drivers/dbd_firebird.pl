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
# its flags: a string slot, or only a numeric one (IV or NV).
sub type_of {
    my ($v) = @_;
    return ref $v if ref $v;
    my $flags = B::svref_2object(\$v)->FLAGS;
    return ($flags & B::SVf_POK) ? 'string' : 'number';
}

my ($mode, $column, $bind, $run_id) = @ARGV;
unless (defined $column && $column =~ /\A(?:DF34|DF16|N25|N16)\z/
        && ($mode eq 'read' || ($mode eq 'write' && defined $run_id && ($bind // '') =~ /\A(?:text|native)\z/))) {
    out({ error => 'usage: dbd_firebird.pl read COLUMN | write COLUMN text|native RUN_ID' });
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
    my $sth = $dbh->prepare("SELECT ID, $column FROM CONFORMANCE_VALUES WHERE $column IS NOT NULL ORDER BY ID");
    unless ($sth && $sth->execute) {
        out({ error => $dbh->errstr // 'execute failed' });
        exit 1;
    }
    while (my $row = $sth->fetchrow_arrayref) {
        my ($id, $v) = @$row;
        if (defined $v) { out({ id => $id + 0, type => type_of($v), text => "$v" }) }
        else            { out({ id => $id + 0, type => 'undef', null => JSON::PP::true }) }
    }
    if ($sth->err) {
        out({ error => $sth->errstr });
        exit 1;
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
        my $type = type_of($value);
        if ($sth->execute($run_id, $id, $value)) {
            out({ id => $id + 0, ok => JSON::PP::true, bound => "$value", type => $type });
        } else {
            out({ id => $id + 0, error => $sth->errstr });
        }
    }
}
$dbh->disconnect;
exit 0;
