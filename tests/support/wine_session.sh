#!/usr/bin/env bash
# One Wine session for a whole test run, in the prefix of the build tree:
# the fixture that every test under Wine needs.
#   wine_session.sh start PREFIX   starts a wineserver that stays while
#                                  programs come and go, and boots the
#                                  session (wineboot) in it
#   wine_session.sh stop PREFIX    ends that server and every Wine process
#                                  of the prefix, and waits until it is gone
#
# Why: Debian's wineserver ends as soon as its last program does (its
# wrapper passes -p0).  Each program started after that boots a new session
# (wineboot, services.exe, winedevice.exe, explorer.exe, its console), about
# a second of work on a loaded machine, and one started while the old
# server is still shutting down connects to it and is ended with it: the
# process exits, with status 0 or 1, before the program has written a
# byte.  A server that stays for the whole run takes both away.  It stays
# 10 minutes after the last program at most, should the stop never come
# (a run cut short).
set -euo pipefail
action=$1
export WINEPREFIX=$2 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=

case $action in
start)
  # A server that a cut-short run left behind would keep its own timeout.
  wineserver -k 2>/dev/null || true
  wineserver -w
  # Neither the server nor the session's processes keep the caller's output
  # open: CTest would wait for them.
  wineserver -p600 </dev/null >/dev/null 2>&1
  wine wineboot --init </dev/null >/dev/null 2>&1
  echo "a Wine session for $WINEPREFIX"
  ;;
stop)
  wineserver -k 2>/dev/null || true
  wineserver -w
  echo "the Wine session for $WINEPREFIX has ended"
  ;;
*)
  echo "usage: wine_session.sh start|stop PREFIX"
  exit 2
  ;;
esac
