#!/bin/bash
# SPDX-License-Identifier: Apache-2.0
# The three tools share one command-line style: the same usage error for an
# unknown option (status 2), -q, and a help that lists the exit statuses.
# Arguments: the programs.
set -u
fail=0
for program in "$@"; do
  name=$(basename "$program")
  err=$("$program" --frobnicate 2>&1 >/dev/null)
  status=$?
  want="$name: unknown option '--frobnicate'
Try '$name --help' for more information."
  if [ "$status" != 2 ] || [ "$err" != "$want" ]; then
    echo "$name --frobnicate: status $status, said: $err"
    fail=1
  fi
  err=$("$program" -q 2>&1 >/dev/null)
  if [ $? != 2 ] || [[ "$err" == *"unknown option"* ]]; then
    echo "$name -q: not taken: $err"
    fail=1
  fi
  help=$("$program" --help)
  if [ $? != 0 ] || [[ "$help" != "Usage: $name "* ]] || [[ "$help" != *"Exit status:"*"  2  usage error"* ]]; then
    echo "$name --help: no usage line or exit statuses"
    fail=1
  fi
done
exit $fail
