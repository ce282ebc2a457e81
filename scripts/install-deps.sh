#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent and
# non-interactive: it asks apt only for what is missing, so a machine that
# already has everything never touches the network.
set -euo pipefail

packages=(
  cmake g++ make pkg-config clang-format
  qt6-base-dev qt6-svg-dev
  libcurl4-openssl-dev libxml2-dev libexpat1-dev libcpp-httplib-dev libboost-dev libcli11-dev
  nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  fonts-liberation
  libcairo2-dev libpango1.0-dev libpng-dev fonts-dejavu-core fonts-wqy-microhei
  curl
  universal-ctags
  nginx-light
)

# `install-deps.sh fuzz`, for `make fuzz`: clang, the runtime of libFuzzer
# and the sanitizers (clang only recommends it) and llvm-symbolizer for
# readable reports.
if [ "${1:-}" = fuzz ]; then
  packages+=(clang libclang-rt-14-dev llvm-14)
fi

# `install-deps.sh package`, for `make package`: dpkg-shlibdeps, which
# computes the package's dependencies, and file, with which CPack finds the
# binaries to give it. `install-deps.sh test`, for `make test` and `make
# sanitize`: those and what the installation's test checks with (lintian,
# man), and what the picture formats are checked with: pdftotext, xmllint,
# pdflatex with the struktex package (texlive-science) and its fonts, and
# Debian's chromium with Node.js to drive it. `make run` needs none of them.
case "${1:-}" in
  package) packages+=(dpkg-dev file) ;;
  test)
    packages+=(dpkg-dev file lintian man-db
      poppler-utils libxml2-utils w3c-sgml-lib
      texlive-latex-base texlive-latex-recommended texlive-pictures
      texlive-science lmodern
      chromium nodejs
      neovim doxygen
      build-essential python3 libkrb5-dev)
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

# Whether nginx was there before this script (see below).
had_nginx=no
if command -v nginx >/dev/null 2>&1 || [ -x /usr/sbin/nginx ]; then
  had_nginx=yes
fi

echo "installing: ${missing[*]}" >&2
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

# nginx is here for the test of the shared service, which runs its own
# instance on loopback. Debian starts and enables the packaged site on port
# 80 when it installs nginx; a build machine did not ask for a web server.
# An nginx that was there before is left as it was.
if [ "$had_nginx" = no ] && [[ " ${missing[*]} " == *" nginx-light "* ]] &&
  command -v systemctl >/dev/null && [ -d /run/systemd/system ]; then
  $sudo systemctl disable --now nginx >/dev/null 2>&1 || true
fi
