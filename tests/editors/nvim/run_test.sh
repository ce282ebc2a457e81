#!/usr/bin/env bash
# The Neovim plugin of editors/nvim in Debian's nvim, headless: see
# structogram_test.lua. Usage: run_test.sh VONS EXAMPLES
set -euo pipefail
vons=$1
examples=$2
here=$(cd "$(dirname "$0")" && pwd)
plugin=$(cd "$here/../../../editors/nvim" && pwd)
command -v nvim >/dev/null || {
  echo "nvim is not installed: run make test-deps" >&2
  exit 1
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Neovim keeps its state, swap and logs out of the user's home.
export XDG_CONFIG_HOME=$tmp/config XDG_DATA_HOME=$tmp/data \
  XDG_STATE_HOME=$tmp/state XDG_CACHE_HOME=$tmp/cache NVIM_LOG_FILE=$tmp/nvim.log
# The diagrams come from this vons, never from a server.
unset VONS_SERVICE
export VONS=$vons QUEUE_C=$examples/queue.c
# -n: no swap file beside examples/queue.c.
timeout 300 nvim --headless --clean -n \
  --cmd "set runtimepath^=$plugin" \
  -c "luafile $here/structogram_test.lua" </dev/null
