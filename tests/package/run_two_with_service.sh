#!/bin/sh
# run_two_with_service.sh SERVICE HOST_A DIR_A HOST_B DIR_B [ARGUMENT...]
# Starts the local service SERVICE on free ports and runs HOST_A and HOST_B at the same time, each
# in its folder, with the service's HTTP and websocket addresses and the ARGUMENTs. Each one's
# output goes to DIR/out and DIR/err and its exit status to DIR/status. Exits 0 once both ended.
set -eu
service=$1
host_a=$2
dir_a=$3
host_b=$4
dir_b=$5
shift 5
dir=$(mktemp -d)
mkfifo "$dir/addresses"
"$service" > "$dir/addresses" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT
exec 3< "$dir/addresses"
IFS= read -r http <&3 || { echo "run_two_with_service.sh: the service printed no address" >&2; exit 3; }
IFS= read -r socket <&3 || { echo "run_two_with_service.sh: the service printed one address" >&2; exit 3; }
(cd "$dir_a" && set +e; "$host_a" "$http" "$socket" "$@" > out 2> err; echo $? > status) &
a=$!
(cd "$dir_b" && set +e; "$host_b" "$http" "$socket" "$@" > out 2> err; echo $? > status) &
b=$!
wait "$a" || true
wait "$b" || true
