#!/usr/bin/env bash
# A launcher whose first starts fail as Wine's start-up can under load: the
# first N calls end at once with status 0, writing nothing; the later ones
# run the command after 0.2 s, as a start-up takes a while.  (A program that
# ends at once then ends before the harness has seen any of it, which is
# what the harness must tell from a start that failed.)  For the harness's
# own test (harness_test.sh).
#   flaky_start.sh COUNT_FILE N COMMAND...
count_file=$1
failing=$2
shift 2
count=$(($(cat "$count_file" 2>/dev/null || echo 0) + 1))
echo "$count" >"$count_file"
[ "$count" -gt "$failing" ] || exit 0
sleep 0.2
exec "$@"
