#!/bin/sh
# run_with_service.sh SERVICE HOST [ARGUMENT...]
# Starts the local service SERVICE on free ports, runs HOST with the service's HTTP and websocket
# addresses (the two lines the service prints first) and the ARGUMENTs, stops the service, and
# exits with the host's status.
set -eu
service=$1
host=$2
shift 2
dir=$(mktemp -d)
mkfifo "$dir/addresses"
"$service" > "$dir/addresses" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$dir"' EXIT
exec 3< "$dir/addresses"
IFS= read -r http <&3 || { echo "run_with_service.sh: the service printed no address" >&2; exit 3; }
IFS= read -r socket <&3 || { echo "run_with_service.sh: the service printed one address" >&2; exit 3; }
"$host" "$http" "$socket" "$@"
