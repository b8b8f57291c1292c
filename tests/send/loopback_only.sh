#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Runs a test program in a network namespace of its own that has only the
# loopback interface, where the machine allows it (root, or user namespaces):
# DCMTK's servers take no address to listen on and would otherwise listen on
# every interface of the machine while the test runs. Elsewhere the program
# runs as it is; the tests connect on 127.0.0.1 either way.
#   loopback_only.sh PROGRAM [ARGS...]
if unshare --net --map-root-user true 2>/dev/null || unshare --net true 2>/dev/null; then
  flags=(--net)
  [ "$(id -u)" -eq 0 ] || flags+=(--map-root-user)
  if unshare "${flags[@]}" sh -c 'ip link set lo up' 2>/dev/null; then
    exec unshare "${flags[@]}" sh -c 'ip link set lo up && exec "$@"' sh "$@"
  fi
fi
exec "$@"
