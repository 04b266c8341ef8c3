#!/usr/bin/env bash
# The manual page renders without a single groff warning.
#   manual_test.sh PAGE
source "$(dirname "$0")/../support/test_script.sh"
warnings=$(groff -man -ww -z "$1" 2>&1)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
echo "renders cleanly"
